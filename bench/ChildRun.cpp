/*
 * Starts a command through GNU time, waits for it to end, and takes the wall time from a steady
 * clock and the peak memory from a file that GNU time writes. The result is filled in after the
 * last check, so an early return hands back the negative seconds that callers test for.
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "BenchInputs.h"

extern char** environ;

namespace qzbench {

using Clock = std::chrono::steady_clock;

ChildRun RunChild(const std::vector<std::string>& program, bool damagedAccepted) {
    ChildRun run;
    // Calls share this one path, so two of them must not overlap.
    const std::filesystem::path peakFile = Workspace() / "child-peak.txt";
    std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%M", "-o", peakFile.string()};
    arguments.insert(arguments.end(), program.begin(), program.end());
    // These pointers borrow from `arguments`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return run;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status)) return run;
    if (WEXITSTATUS(status) != 0 && !(damagedAccepted && WEXITSTATUS(status) == 1)) return run;
    // The figure is the file's last line: before it, GNU time names a non-zero exit status.
    double peakKiB = -1;
    // With exit status 1 the text line gives -1, then a last line of 51200 gives 51200 / 1024 = 50
    // MiB.
    if (std::FILE* file = std::fopen(peakFile.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::sscanf(line, "%lf", &peakKiB) != 1) peakKiB = -1;
        }
        std::fclose(file);
    }
    if (peakKiB < 0) return run;
    run.seconds = seconds;
    run.peakResidentMiB = peakKiB / 1024.0;
    return run;
}

}  // namespace qzbench
