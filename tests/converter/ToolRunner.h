// Running the built ingr-convert as a user does, from the tests: its exit status and what
// it printed, scratch folders, and the bundled samples with what the module reads of each.
#ifndef QZ_TESTS_CONVERTER_TOOL_RUNNER_H
#define QZ_TESTS_CONVERTER_TOOL_RUNNER_H

#include <filesystem>
#include <string>
#include <vector>

#include "ReadHelpers.h"

namespace qztest {

struct ToolRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// How a run is confined, for the tests of what the tool does when the system says no.
struct RunConditions {
    unsigned long addressSpaceKb = 0;  // the tool's address space (ulimit -v); 0: no limit
    unsigned watchdogSeconds = 0;      // killed after this long (exit status 124); 0: never
    std::string standardOutput;        // a file given as standard output; empty: captured
};

// Runs ingr-convert with `arguments` (each passed as one word), standard input empty.
ToolRun RunTool(const std::vector<std::string>& arguments, const RunConditions& conditions = {});
// The same with `--module` and the built filter module first: the tool reads as a host of
// the module does. A --module among `arguments` comes later and wins.
ToolRun RunModuleTool(const std::vector<std::string>& arguments,
                      const RunConditions& conditions = {});

// A fresh empty folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // File names in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);

// The project's bundled sample files (samples/ without its README), sorted.
std::vector<std::filesystem::path> BundledSamples();

}  // namespace qztest

#endif
