// A pool of threads that lives for one call: the calling thread and up to
// maxWorkerThreads - 1 more, started when the work begins and joined before it returns, so
// no thread outlives the read that started it. A thread that cannot be started means fewer
// workers, down to the calling thread alone; the work must not depend on how many run.
#ifndef QZ_PLATFORM_WORKER_THREADS_H
#define QZ_PLATFORM_WORKER_THREADS_H

#include <array>
#include <atomic>
#include <thread>

namespace qz {

constexpr unsigned maxWorkerThreads = 16;

// How many threads a read that pays for them should use: INGR_THREADS when it holds a
// positive number (1: the calling thread alone), otherwise the processor's threads; at
// most maxWorkerThreads either way. Read anew on each call, so a host may change it.
unsigned WorkerThreadsWanted();

// Calls work(worker) for worker = 0 to workers - 1 at once, worker 0 on the calling thread,
// and returns when all have returned. Workers whose thread could not be started are not
// called (nor any after them). Nothing a worker throws escapes its thread: false when one
// threw.
template <class Work>
bool RunOnWorkerThreads(unsigned workers, const Work& work) {
    std::atomic<bool> threw{false};
    const auto run = [&](unsigned worker) noexcept {
        try {
            work(worker);
        } catch (...) {
            threw = true;
        }
    };
    std::array<std::thread, maxWorkerThreads> threads;
    unsigned started = 1;
    for (; started < workers && started < maxWorkerThreads; ++started) {
        try {
            threads[started] = std::thread(run, started);
        } catch (...) {
            break;  // std::system_error (no thread to be had) or memory for it
        }
    }
    run(0);
    for (unsigned i = 1; i < started; ++i) threads[i].join();
    return !threw;
}

}  // namespace qz

#endif
