// Cases that time two things iteration by iteration on the same bytes, each measuring
// itself: a read through the reader library against the module, a plain read and copy or a
// goal speed, and a conversion against libtiff's own tool. The counters are those the goal
// summary prints.
#ifndef QZ_BENCH_PAIR_TIMING_H
#define QZ_BENCH_PAIR_TIMING_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "GoalSummary.h"

namespace qzbench {

// Seconds one run took, or a negative value when it failed.
using TimedRun = std::function<double()>;

struct TimedPair {
    std::string error;  // set when the case could not be prepared
    TimedRun ours;
    TimedRun other;           // empty: measured against `limitSeconds`
    double limitSeconds = 0;  // the time a run at the goal speed takes
    std::uint32_t width = 0;
    std::uint64_t pixels = 0;
    double peakBytes = -1;  // of one of our runs; negative when not measured
    double blockBytes = 0;  // the output buffer of one of our runs
};

// Sets INGR_THREADS while it lives ("" leaves it as it is, nullptr removes it) and puts
// back what it was.
class ThreadsVariable {
public:
    explicit ThreadsVariable(const char* value);
    ~ThreadsVariable();
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;

private:
    bool active_;
    std::optional<std::string> saved_;
};

// The sums of the runs of a case, iteration by iteration.
struct AlternatedTimes {
    double ourSeconds = 0;
    double otherSeconds = 0;
    std::int64_t iterations = 0;
};

// Times `ours` and `other` in every iteration of `state`, taking turns at going first so
// that neither always finds the caches warm; `other` empty counts `limitSeconds`. A failing
// run (a negative time) skips the case with `oursFails` or `otherFails`. Nothing when the
// case was skipped or ran no iteration.
std::optional<AlternatedTimes> TimeAlternately(benchmark::State& state, const TimedRun& ours,
                                               const TimedRun& other, double limitSeconds,
                                               const char* oursFails, const char* otherFails);

// The counters the goal summary reads that every timed pair has.
void SetPairCounters(benchmark::State& state, const AlternatedTimes& times, double pixels,
                     double width, double blockBytes, double peakBytes);

// Registers `name` with its goal; `prepare` runs on the case's first run only. With
// `threads` set, INGR_THREADS has that value while the case is prepared and timed (nullptr
// leaves it unset: as many threads as the machine has).
void AddTimedPair(const std::string& name, CaseGoal goal, std::function<TimedPair()> prepare,
                  const char* threads = "");

}  // namespace qzbench

#endif
