// The table printed after the benchmarks: for each read or turn case our time, the time of the
// peer (or of the speed limit) measured on the same bytes in the same run, their ratio and
// its goal, and the peak memory of one read against the size of the bitmap it returns.
#ifndef QZ_BENCH_GOAL_SUMMARY_H
#define QZ_BENCH_GOAL_SUMMARY_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qzbench {

struct CaseGoal {
    std::string peer;      // what the ratio compares against
    double maxTimeRatio;   // our time over the peer's; 0: no time goal
    double blocksAllowed;  // bitmap blocks that a read may hold at once
};

// Goals are registered with the benchmark's name.
void RegisterGoal(const std::string& benchmarkName, CaseGoal goal);
// A case whose memory goal is a fixed peak (a whole process's resident memory) rather than
// blocks and a multiple of the width.
void RegisterPeakGoal(const std::string& benchmarkName, double maxPeakMiB);

// The console output of the library, with the summary table at the end.
class GoalSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    std::vector<Run> runs_;
};

// Heap beyond the allowed blocks that still counts as "a small multiple of the width".
constexpr double extraBytesPerPixelOfWidth = 64.0;
// Heap beyond the allowed blocks that is always met, for each thread a read may use: the few
// fixed buffers of a read (a tile's working memory and a stream's buffer on each thread of a
// tiled read), which an image a pixel or two wide would otherwise show as many bytes per
// pixel of width.
constexpr double extraBytesFixed = 96.0 * 1024;
// The reader library's reads beside the caller's buffer: a read-ahead window of coded bytes
// and the handle on each thread, and a row of tiles (256 rows, two of them while a row is
// turned into bytes) for each pixel of width.
constexpr double libraryExtraBytesFixed = 4.0 * 1048576;
constexpr double libraryExtraBytesPerPixelOfWidth = 512.0;

}  // namespace qzbench

#endif
