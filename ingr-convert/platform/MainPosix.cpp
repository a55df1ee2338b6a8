// The entry point on POSIX systems: file names are the bytes the shell passed, which the
// tool treats as UTF-8. Nothing thrown leaves main: an exception that no file's work kept
// (memory running out while the command line is read, say) ends the run with status 1 and
// a message instead of an abort.
#include <string>
#include <vector>

#include "../Tool.h"
#include "../UnfinishedFiles.h"

int main(int argc, char** argv) {
    ingrconvert::HandleInterruptions();
    return ingrconvert::RunFromEntryPoint(
        [argc, argv] { return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc); });
}
