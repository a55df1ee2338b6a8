// The terminal on Windows. The progress bar redraws its line with VT escape sequences, so
// it is shown only on a console that takes them; a console that cannot be switched to them
// (before Windows 10) gets no bar, like a file or a pipe.
#include <windows.h>

#include "../Terminal.h"

namespace ingrconvert {

bool StandardErrorIsTerminal() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace ingrconvert
