// Interruptions on Windows: Ctrl+C and Ctrl+Break, and the console's close, log-off and
// shut-down. The system runs the handler on a thread of its own; it takes the record's
// lock, removes every unfinished file and ends the process with 130 (Ctrl+C, Ctrl+Break)
// or 129 (the console goes away), the statuses a POSIX shell reports for SIGINT and SIGHUP.
#include <windows.h>

#include "../UnfinishedFiles.h"

namespace ingrconvert {

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    UnfinishedFiles::RemoveAllAndHold();
    ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129);
}

}  // namespace

void HandleInterruptions() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace ingrconvert
