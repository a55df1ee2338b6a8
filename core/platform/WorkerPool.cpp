/*
 * Runs a job on the caller and on parked threads. Dispatch publishes the job under the mutex and
 * raises generation_, which wakes the threads in Serve; each one taking part runs its share
 * unlocked and lowers running_, and Dispatch returns when that reaches 0.
 */
#include "core/platform/WorkerPool.h"

#include <algorithm>

namespace qz {

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (unsigned i = 1; i <= started_; ++i) threads_[i].join();
}

unsigned WorkerPool::Prepare(unsigned workers) {
    workers = std::clamp(workers, 1u, maxWorkerThreads);
    while (started_ + 1 < workers) {
        const unsigned worker = started_ + 1;
        try {
            threads_[worker] = std::thread([this, worker] { Serve(worker); });
        } catch (...) {
            break;  // std::system_error (no thread to be had) or memory for it
        }
        started_ = worker;
    }
    return std::min(workers, started_ + 1);
}

bool WorkerPool::RunShare(unsigned worker) noexcept {
    try {
        call_(context_, worker);
        return true;
    } catch (...) {
        return false;
    }
}

void WorkerPool::Serve(unsigned worker) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        // Threads beyond the job's workers are not counted in running_ and must not touch it. A
        // newly started thread that sees an earlier job's generation also stops here, as its
        // number was not among that job's workers.
        if (worker >= jobWorkers_) continue;
        lock.unlock();
        const bool ran = RunShare(worker);
        lock.lock();
        if (!ran) threw_ = true;
        if (--running_ == 0) finished_.notify_one();
    }
}

bool WorkerPool::Dispatch(unsigned workers, Call call, const void* context) {
    workers = Prepare(workers);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        call_ = call;
        context_ = context;
        jobWorkers_ = workers;
        running_ = workers - 1;
        threw_ = false;
        ++generation_;
    }
    if (workers > 1) wake_.notify_all();
    const bool ran = RunShare(0);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits even when worker 0 threw, since the other workers still use `context`, which belongs
    // to the caller.
    finished_.wait(lock, [&] { return running_ == 0; });
    return ran && !threw_;
}

}  // namespace qz
