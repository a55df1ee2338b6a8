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

ChildRun RunChild(const std::vector<std::string>& program) {
    ChildRun run;
    const std::filesystem::path peakFile = Workspace() / "child-peak.txt";
    std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%M", "-o", peakFile.string()};
    arguments.insert(arguments.end(), program.begin(), program.end());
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    double peakKiB = -1;
    if (std::FILE* file = std::fopen(peakFile.c_str(), "r")) {
        if (std::fscanf(file, "%lf", &peakKiB) != 1) peakKiB = -1;
        std::fclose(file);
    }
    if (peakKiB < 0) return run;
    run.seconds = seconds;
    run.peakResidentMiB = peakKiB / 1024.0;
    return run;
}

}  // namespace qzbench
