/*
 * Builds a shell command for the converter, runs it and collects its exit status and printed text
 * through files in a scratch folder. RunModuleTool only puts words in front and goes through
 * RunTool, so quoting, limits and capture are the same for both. The scratch folder lives until
 * the captured text has been read, and its destructor then deletes it. The remaining functions
 * move whole files in and out of memory and list samples in a fixed order.
 */
#include "ToolRunner.h"

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

namespace qztest {

namespace {

std::string ShellWord(const std::string& word) {
    std::string quoted = "'";
    // Inside single quotes the shell leaves every character alone except the quote itself, which
    // is written by closing, escaping and reopening: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const std::filesystem::path& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const RunConditions& conditions) {
    const ScratchFolder capture;
    std::string command;
    if (conditions.addressSpaceKb != 0) {
        // The limit is set in the shell and inherited by what it starts. With && the tool does not
        // run at all if the limit cannot be set.
        command += "ulimit -v " + std::to_string(conditions.addressSpaceKb) + " && ";
    }
    if (conditions.watchdogSeconds != 0) {
        // SIGKILL a little after SIGTERM, for a tool that would not end on the first.
        command += "exec timeout -k 5 " + std::to_string(conditions.watchdogSeconds) + " ";
    }
    command += ShellWord(QZ_CONVERTER_PATH);
    for (const std::string& word : arguments) command += " " + ShellWord(word);
    // With a caller's own output file nothing is written to the capture folder's "out", so the
    // run's out text is then empty.
    const std::string out =
        conditions.standardOutput.empty() ? capture / "out" : conditions.standardOutput;
    command += " </dev/null >" + ShellWord(out) + " 2>" + ShellWord(capture / "err");
    const int status = std::system(command.c_str());
    ToolRun run;
    // Only a normal exit of the shell has a status to report; when the shell itself is ended by a
    // signal the result is -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(capture.Path() / "out");
    run.err = ReadText(capture.Path() / "err");
    return run;
}

ToolRun RunModuleTool(const std::vector<std::string>& arguments, const RunConditions& conditions) {
    std::vector<std::string> words = {"--module", QZ_MODULE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunTool(words, conditions);
}

ScratchFolder::ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    // The random number keeps test processes apart that run at the same time, and the atomic
    // counter keeps folders of one process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("ingr-convert-test-" + std::to_string(std::random_device{}()) + "-" +
             std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
    // Opening at the end makes tellg give the file's size. A file that cannot be opened yields no
    // bytes, just as an empty one does.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return {};
    Bytes bytes(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::filesystem::path> BundledSamples() {
    std::vector<std::filesystem::path> samples;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QZ_SOURCE_DIR) / "samples")) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
            samples.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting gives callers the same sequence on each machine.
    std::sort(samples.begin(), samples.end());
    return samples;
}

}  // namespace qztest
