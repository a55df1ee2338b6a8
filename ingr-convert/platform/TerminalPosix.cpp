// The terminal on POSIX systems.
#include <unistd.h>

#include "../Terminal.h"

namespace ingrconvert {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace ingrconvert
