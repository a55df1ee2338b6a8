/*
 * Registers paired timings with Google Benchmark and turns their summed seconds into counters. A
 * registered case sets the thread variable, prepares its pair once, then alternates the two runs
 * and reports only if no run failed. The framework may call a case several times while it settles
 * the iteration count, so the prepared pair outlives a call, whereas the sums start afresh in
 * each.
 */
#include "PairTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace qzbench {

ThreadsVariable::ThreadsVariable(const char* value) : active_(value == nullptr || *value != '\0') {
    if (!active_) return;
    // Copied into a string, because the pointer from getenv may not survive the setenv or unsetenv
    // below. An empty saved_ means the variable was unset, and the destructor then removes it
    // again.
    if (const char* old = std::getenv("INGR_THREADS")) saved_ = old;
    if (value != nullptr) {
        ::setenv("INGR_THREADS", value, 1);
    } else {
        ::unsetenv("INGR_THREADS");
    }
}

ThreadsVariable::~ThreadsVariable() {
    if (!active_) return;
    if (saved_) {
        ::setenv("INGR_THREADS", saved_->c_str(), 1);
    } else {
        ::unsetenv("INGR_THREADS");
    }
}

std::optional<AlternatedTimes> TimeAlternately(benchmark::State& state, const TimedRun& ours,
                                               const TimedRun& other, double limitSeconds,
                                               const char* oursFails, const char* otherFails) {
    AlternatedTimes times;
    for (auto _ : state) {
        // Iterations 0, 2, 4 run ours first, and 1, 3, 5 the other.
        const bool otherFirst = times.iterations++ % 2 == 1;
        // Without another run this stays the limit, which passes the check for a negative time.
        double otherTime = limitSeconds;
        const auto timeOther = [&] {
            if (other) otherTime = other();
            return otherTime >= 0;
        };
        if (otherFirst && !timeOther()) {
            state.SkipWithError(otherFails);
            break;
        }
        const double ourTime = ours();
        if (ourTime < 0) {
            state.SkipWithError(oursFails);
            break;
        }
        if (!otherFirst && !timeOther()) {
            state.SkipWithError(otherFails);
            break;
        }
        // Only our seconds reach the framework, so the other run's time has no part in how many
        // iterations it picks.
        state.SetIterationTime(ourTime);
        times.ourSeconds += ourTime;
        times.otherSeconds += otherTime;
    }
    if (state.error_occurred() || times.iterations == 0) return std::nullopt;
    return times;
}

void SetPairCounters(benchmark::State& state, const AlternatedTimes& times, double pixels,
                     double width, double blockBytes, double peakBytes) {
    const auto n = static_cast<double>(times.iterations);
    // With 100 million pixels, 4 iterations and sums of 2 s and 4 s, this gives 200 Mpx/s against
    // 100, 500 ms against 1000, and a ratio of 0.5: below 1, ours is faster.
    state.counters["Mpx/s"] = pixels * n / times.ourSeconds / 1e6;
    state.counters["other_Mpx/s"] = pixels * n / times.otherSeconds / 1e6;
    state.counters["ours_ms"] = times.ourSeconds / n * 1e3;
    state.counters["other_ms"] = times.otherSeconds / n * 1e3;
    state.counters["ratio"] = times.ourSeconds / times.otherSeconds;
    state.counters["width"] = width;
    state.counters["block_MiB"] = blockBytes / 1048576.0;
    if (peakBytes >= 0) state.counters["peak_MiB"] = peakBytes / 1048576.0;
}

namespace {

void TimePair(benchmark::State& state, const TimedPair& pair) {
    if (!pair.error.empty()) {
        state.SkipWithError(pair.error.c_str());
        return;
    }
    const std::optional<AlternatedTimes> times = TimeAlternately(
        state, pair.ours, pair.other, pair.limitSeconds, "our run fails", "the other fails");
    if (!times) return;
    SetPairCounters(state, *times, static_cast<double>(pair.pixels), pair.width, pair.blockBytes,
                    pair.peakBytes);
}

}  // namespace

void AddTimedPair(const std::string& name, CaseGoal goal, std::function<TimedPair()> prepare,
                  const char* threads) {
    RegisterGoal(name, std::move(goal));
    // Shared by all calls of the case; a pair with an error is kept too, so preparation is not
    // retried.
    auto prepared = std::make_shared<std::optional<TimedPair>>();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [prepared, prepare, threads](benchmark::State& state) {
                                     // Comes before prepare, so that the preparation runs under
                                     // the same setting. The lambda holds the bare pointer, so the
                                     // text must live until the benchmarks have run.
                                     const ThreadsVariable setting(threads);
                                     if (!*prepared) *prepared = prepare();
                                     TimePair(state, **prepared);
                                     if (threads == nullptr) {
                                         const unsigned cores = std::thread::hardware_concurrency();
                                         // An unknown core count of 0 shows as 1, and 64 cores as
                                         // 16.
                                         state.counters["threads"] = std::clamp(cores, 1u, 16u);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace qzbench
