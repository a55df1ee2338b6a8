/*
 * Keeps two tables of goals, keyed by benchmark name, and judges the measured runs against them
 * once the benchmarks are over. Cases register their goals first; the reporter then passes results
 * on to the console as they arrive and keeps copies of the single runs. At the end it looks up
 * each kept run by name, reads its figures from the benchmark's counters and prints one row with a
 * verdict on time and on memory. A goal registered under a name that differs from the run's
 * function name is not found.
 */
#include "GoalSummary.h"

#include <algorithm>
#include <cstdio>

namespace qzbench {

namespace {

// A function's static is built at its first use, so goals can be registered at any point of
// start-up.
std::map<std::string, CaseGoal>& Goals() {
    static std::map<std::string, CaseGoal> goals;
    return goals;
}

// `absent` lets a caller tell a counter that was not set from a measured zero, as -1 does for
// peak_MiB.
double CounterOr(const benchmark::BenchmarkReporter::Run& run, const char* name, double absent) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? absent : found->second.value;
}

std::map<std::string, double>& PeakGoals() {
    static std::map<std::string, double> goals;
    return goals;
}

}  // namespace

// Registering a name again replaces its earlier goal.
void RegisterPeakGoal(const std::string& benchmarkName, double maxPeakMiB) {
    PeakGoals()[benchmarkName] = maxPeakMiB;
}

void RegisterGoal(const std::string& benchmarkName, CaseGoal goal) {
    Goals()[benchmarkName] = std::move(goal);
}

void GoalSummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // Aggregates such as mean and median are left out; with repetitions, each repetition gets
        // its own row.
        if (run.run_type == Run::RT_Iteration) runs_.push_back(run);
    }
}

void GoalSummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out,
                 "\nSummary (times per read or turn; ratio = our time / the other's, same bytes, "
                 "same run)\n");
    // The column widths here must match those of the row format below.
    std::fprintf(out, "%-50s %8s %9s %9s %9s  %-22s %6s %6s %-6s %9s %9s %8s %-6s\n", "case",
                 "Mpx/s", "ours ms", "fresh ms", "other ms", "other", "ratio", "goal", "time",
                 "peak MiB", "block MiB", "extra/w", "memory");
    for (const Run& run : runs_) {
        const std::string name = run.run_name.function_name;
        const auto goal = Goals().find(name);
        // Tested before the goal lookup, so a skipped case shows its reason even without a goal.
        if (run.error_occurred) {
            std::fprintf(out, "%-50s skipped: %s\n", name.c_str(), run.error_message.c_str());
            continue;
        }
        if (goal == Goals().end()) continue;
        const double ratio = CounterOr(run, "ratio", 0);
        const double peakMiB = CounterOr(run, "peak_MiB", -1);
        const double blockMiB = CounterOr(run, "block_MiB", 0);
        // The width is a divisor below, hence 1 when the counter is missing.
        const double width = CounterOr(run, "width", 1);
        const bool hasTimeGoal = goal->second.maxTimeRatio > 0;
        // Compared unrounded: a ratio of 0.304 against a goal of 0.3 prints as 0.30 and is still
        // MISSED.
        const bool timeMet = ratio <= goal->second.maxTimeRatio;
        char goalText[16] = "-";
        if (hasTimeGoal)
            std::snprintf(goalText, sizeof goalText, "%.2f", goal->second.maxTimeRatio);
        std::string memory = "n/a";
        char extraText[32] = "n/a";
        char peakText[32] = "n/a";
        const auto peakGoal = PeakGoals().find(name);
        // A fixed peak goal takes precedence over the rule of blocks and width, so extra/w stays
        // n/a for such a case.
        if (peakMiB >= 0 && peakGoal != PeakGoals().end()) {
            std::snprintf(peakText, sizeof peakText, "%.1f", peakMiB);
            memory = peakMiB <= peakGoal->second ? "met" : "MISSED";
        } else if (peakMiB >= 0) {
            std::snprintf(peakText, sizeof peakText, "%.1f", peakMiB);
            // With a peak of 40 MiB, two blocks of 19.5 MiB and a width of 14000, 1 MiB is left
            // over, shown as 74.9 bytes per pixel.
            const double extraBytes = (peakMiB - goal->second.blocksAllowed * blockMiB) * 1048576.0;
            std::snprintf(extraText, sizeof extraText, "%.1f", extraBytes / width);
            const double threads = CounterOr(run, "threads", 1);
            // The library's reads keep a read-ahead window of coded bytes and a row of tiles
            // beside the caller's buffer, which the module's rule does not allow for.
            const bool library = name.rfind("Library/", 0) == 0;
            // The library's two allowances add up, while the module gets the larger of its two. On
            // one thread the fixed 98304 bytes decide up to a width of 1536; at 14000 the limit is
            // 896000 bytes.
            const double allowed =
                library
                    ? libraryExtraBytesFixed * threads + libraryExtraBytesPerPixelOfWidth * width
                    : std::max(extraBytesPerPixelOfWidth * width, extraBytesFixed * threads);
            memory = extraBytes <= allowed ? "met" : "MISSED";
        }
        // A turn's counterpart, a copy into a fresh block, already shows what one costs.
        const double freshMs = CounterOr(run, "fresh_ms", -1);
        char freshText[32] = "n/a";
        if (freshMs >= 0) std::snprintf(freshText, sizeof freshText, "%.1f", freshMs);
        std::fprintf(out, "%-50s %8.0f %9.1f %9s %9.1f  %-22s %6.2f %6s %-6s %9s %9.1f %8s %-6s\n",
                     name.c_str(), CounterOr(run, "Mpx/s", 0), CounterOr(run, "ours_ms", 0),
                     freshText, CounterOr(run, "other_ms", 0), goal->second.peer.c_str(), ratio,
                     goalText,
                     !hasTimeGoal ? "-"
                     : timeMet    ? "met"
                                  : "MISSED",
                     peakText, blockMiB, extraText, memory.c_str());
    }
    std::fprintf(out,
                 "fresh ms: obtaining a new block of the bitmap's size and touching each of its "
                 "pages once, part of ours ms.\n");
    std::fprintf(out,
                 "memory: peak heap of one read or turn (bitmap block and working buffers) less "
                 "the blocks allowed (2 for a read that turns its image, else 1),\n"
                 "        per pixel of image width (extra/w); the goal allows %.0f bytes per pixel "
                 "of width, or %.0f KiB for each thread the read may use.\n",
                 extraBytesPerPixelOfWidth, extraBytesFixed / 1024);
    std::fprintf(out,
                 "        Library cases: %.0f MiB for each thread and %.0f bytes per pixel of "
                 "width (a row of 256-pixel tiles).\n",
                 libraryExtraBytesFixed / 1048576, libraryExtraBytesPerPixelOfWidth);
    // Goes through the registered goals, not the runs, so a case that did not run is listed too.
    for (const auto& [name, peak] : PeakGoals()) {
        std::fprintf(out, "        %s: peak resident memory of the process (Write/: the writer's peak heap beside the picture), goal under %.0f MiB.\n",
                     name.c_str(), peak);
    }
}

}  // namespace qzbench
