// An interrupted conversion (Ctrl+C, kill, a closed terminal) leaves no temporary file and
// ends as the signal does, so that a shell reports 130, 143 or 129. The tool is started on
// large generated files, signalled once its temporary outputs are being written, and
// waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "IngrFileBuilder.h"
#include "ToolRunner.h"

extern char** environ;

namespace qztest {

namespace {

// A type 2 picture of noise, which PNG's compression takes seconds over.
Bytes LargeNoiseFile(std::uint32_t side, std::uint32_t seed, std::uint8_t orientation = 4) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = side;
    builder.numberOfLines = side;
    builder.scanlineOrientation = orientation;
    builder.data.resize(std::size_t{side} * side);
    std::mt19937 noise(seed);
    for (std::uint8_t& byte : builder.data) byte = static_cast<std::uint8_t>(noise());
    return builder.Build();
}

std::size_t TemporaryFilesIn(const std::filesystem::path& folder) {
    std::error_code missing;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
        count += entry.path().filename().string().starts_with(".ingr-") ? 1u : 0u;
    }
    return count;
}

// Starts the tool with its standard error into `errors`; the signals tested are left at
// their default action in the child, whatever the test runner does with them.
pid_t StartTool(const std::vector<std::string>& arguments, const std::string& errors) {
    std::vector<std::string> words = {QZ_CONVERTER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The status a POSIX shell reports for a child: its exit status, or 128 + the signal that
// ended it.
int ShellStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

TEST(ConverterInterruption, SignalsLeaveNoTemporaryFileAndEndAsTheSignal) {
    const ScratchFolder inputs;
    // Two inputs of 36 MB each, converted two at a time: two temporary files at once.
    for (const std::uint32_t seed : {1u, 2u}) {
        WriteFileBytes(inputs.Path() / ("noise" + std::to_string(seed) + ".cot"),
                       LargeNoiseFile(6000, seed));
    }
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        // The -o folder and its parent are made by the run, and removed with its files.
        const ScratchFolder out;
        const std::filesystem::path made = out.Path() / "made" / "here";
        const std::string errors = inputs / "errors";
        const pid_t tool = StartTool({inputs / "noise1.cot", inputs / "noise2.cot", "-o",
                                      made.string(), "-j", "2", "--format", "png"},
                                     errors);
        ASSERT_GT(tool, 0);
        // Signalled once both outputs are being written, or after 20 s whatever is there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (TemporaryFilesIn(made) < 2 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::size_t writing = TemporaryFilesIn(made);
        ASSERT_EQ(kill(tool, c.signal), 0);
        int waitStatus = 0;
        ASSERT_EQ(waitpid(tool, &waitStatus, 0), tool);
        EXPECT_EQ(writing, 2u) << "the conversion ended or never began before the signal";
        EXPECT_EQ(ShellStatus(waitStatus), c.status);
        EXPECT_TRUE(WIFSIGNALED(waitStatus)) << "ended by the signal itself, as shells expect";
        EXPECT_EQ(out.Names(), std::vector<std::string>{})
            << "an unfinished file, or a folder made for it, was left";
        const Bytes said = ReadFileBytes(errors);
        EXPECT_NE(std::string(said.begin(), said.end()).find("interrupted"), std::string::npos);
    }
}

// A turned picture goes to PNG through a spool beside its output: two temporary files of
// one conversion, and an interruption takes both.
TEST(ConverterInterruption, ATurnedPicturesSpoolGoesWithIt) {
    const ScratchFolder inputs;
    WriteFileBytes(inputs.Path() / "turned.cot", LargeNoiseFile(6000, 3, 1));
    const ScratchFolder out;
    const std::string errors = inputs / "errors";
    const pid_t tool = StartTool({inputs / "turned.cot", out / "turned.png"}, errors);
    ASSERT_GT(tool, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (TemporaryFilesIn(out.Path()) < 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::size_t writing = TemporaryFilesIn(out.Path());
    ASSERT_EQ(kill(tool, SIGINT), 0);
    int waitStatus = 0;
    ASSERT_EQ(waitpid(tool, &waitStatus, 0), tool);
    EXPECT_EQ(writing, 2u) << "the output and its spool were not both there before the signal";
    EXPECT_EQ(ShellStatus(waitStatus), 130);
    EXPECT_EQ(out.Names(), std::vector<std::string>{}) << "an unfinished file was left";
}

}  // namespace

}  // namespace qztest
