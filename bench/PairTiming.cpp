#include "PairTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace qzbench {

namespace {

// Sets INGR_THREADS while it lives ("" leaves it as it is, nullptr removes it).
class ThreadsVariable {
public:
    explicit ThreadsVariable(const char* value) : active_(value == nullptr || *value != '\0') {
        if (!active_) return;
        if (const char* old = std::getenv("INGR_THREADS")) saved_ = old;
        if (value != nullptr) {
            ::setenv("INGR_THREADS", value, 1);
        } else {
            ::unsetenv("INGR_THREADS");
        }
    }
    ~ThreadsVariable() {
        if (!active_) return;
        if (saved_) {
            ::setenv("INGR_THREADS", saved_->c_str(), 1);
        } else {
            ::unsetenv("INGR_THREADS");
        }
    }
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;

private:
    bool active_;
    std::optional<std::string> saved_;
};

void TimePair(benchmark::State& state, const TimedPair& pair) {
    if (!pair.error.empty()) {
        state.SkipWithError(pair.error.c_str());
        return;
    }
    double ourSeconds = 0, otherSeconds = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        // The two take turns at going first, so neither always finds the caches warm.
        const bool otherFirst = iteration++ % 2 == 1;
        double other = pair.limitSeconds;
        const auto timeOther = [&] {
            if (pair.other) other = pair.other();
            return other >= 0;
        };
        if (otherFirst && !timeOther()) {
            state.SkipWithError("the other fails");
            break;
        }
        const double ours = pair.ours();
        if (ours < 0) {
            state.SkipWithError("our run fails");
            break;
        }
        if (!otherFirst && !timeOther()) {
            state.SkipWithError("the other fails");
            break;
        }
        state.SetIterationTime(ours);
        ourSeconds += ours;
        otherSeconds += other;
    }
    if (state.error_occurred() || iteration == 0) return;
    const auto n = static_cast<double>(iteration);
    const auto pixels = static_cast<double>(pair.pixels);
    state.counters["Mpx/s"] = pixels * n / ourSeconds / 1e6;
    state.counters["other_Mpx/s"] = pixels * n / otherSeconds / 1e6;
    state.counters["ours_ms"] = ourSeconds / n * 1e3;
    state.counters["other_ms"] = otherSeconds / n * 1e3;
    state.counters["ratio"] = ourSeconds / otherSeconds;
    state.counters["width"] = pair.width;
    state.counters["block_MiB"] = pair.blockBytes / 1048576.0;
    if (pair.peakBytes >= 0) state.counters["peak_MiB"] = pair.peakBytes / 1048576.0;
}

}  // namespace

void AddTimedPair(const std::string& name, CaseGoal goal, std::function<TimedPair()> prepare,
                  const char* threads) {
    RegisterGoal(name, std::move(goal));
    auto prepared = std::make_shared<std::optional<TimedPair>>();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [prepared, prepare, threads](benchmark::State& state) {
                                     const ThreadsVariable setting(threads);
                                     if (!*prepared) *prepared = prepare();
                                     TimePair(state, **prepared);
                                     if (threads == nullptr) {
                                         const unsigned cores = std::thread::hardware_concurrency();
                                         state.counters["threads"] = std::clamp(cores, 1u, 16u);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace qzbench
