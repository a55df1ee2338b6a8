// Worker threads that outlive one call: started when a job first wants them and kept, idle,
// until the pool is destroyed, so that a reader that hands out many short jobs (a row of tiles
// each) pays for starting threads once. Each job runs on the calling thread, worker 0, and on
// up to maxWorkerThreads - 1 pool threads at once. A thread that cannot be started means
// fewer workers, down to the calling thread alone; the work must not depend on how many run.
// One thread at a time hands the pool its jobs.
#ifndef QZ_PLATFORM_WORKER_POOL_H
#define QZ_PLATFORM_WORKER_POOL_H

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/platform/WorkerThreads.h"

namespace qz {

class WorkerPool {
public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Threads running now, the calling thread not counted.
    unsigned Started() const { return started_; }

    // Starts threads until `workers` can run (the calling thread being one) or no more can
    // be started, and returns how many workers can run: at least 1, at most `workers`.
    unsigned Prepare(unsigned workers);

    // Calls work(worker) for worker = 0 to min(workers, Prepare(workers)) - 1 at once,
    // worker 0 on the calling thread, and returns when all have returned. Nothing a worker
    // throws escapes it: false when one threw.
    template <class Work>
    bool Run(unsigned workers, const Work& work) {
        const auto call = [](const void* context, unsigned worker) {
            (*static_cast<const Work*>(context))(worker);
        };
        return Dispatch(workers, call, &work);
    }

private:
    using Call = void (*)(const void* context, unsigned worker);

    bool Dispatch(unsigned workers, Call call, const void* context);
    void Serve(unsigned worker);
    // Runs one worker's share of the current job; false when it threw.
    bool RunShare(unsigned worker) noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;      // pool threads wait here for a job or the end
    std::condition_variable finished_;  // the caller waits here for the job's workers
    std::array<std::thread, maxWorkerThreads> threads_;
    unsigned started_ = 0;
    // The job in progress, guarded by mutex_.
    std::uint64_t generation_ = 0;
    unsigned jobWorkers_ = 0;
    unsigned running_ = 0;  // pool threads still at work on the job
    bool threw_ = false;
    bool stopping_ = false;
    Call call_ = nullptr;
    const void* context_ = nullptr;
};

}  // namespace qz

#endif
