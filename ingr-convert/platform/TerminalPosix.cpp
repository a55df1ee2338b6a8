// The terminal and the command line on POSIX systems: file names are taken as the bytes
// the shell passed, which the tool treats as UTF-8.
#include <unistd.h>

#include "../Terminal.h"

namespace ingrconvert {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace ingrconvert
