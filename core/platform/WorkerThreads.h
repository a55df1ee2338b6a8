// How many threads a read that pays for them may use. The threads themselves are a
// WorkerPool's (WorkerPool.h): started when the work begins, joined before the pool's owner
// is gone, so no thread outlives the read that started it.
#ifndef QZ_PLATFORM_WORKER_THREADS_H
#define QZ_PLATFORM_WORKER_THREADS_H

namespace qz {

constexpr unsigned maxWorkerThreads = 16;

// How many threads a read that pays for them should use: INGR_THREADS when it holds a
// positive number (1: the calling thread alone), otherwise the processor's threads; at
// most maxWorkerThreads either way. Read anew on each call, so a host may change it.
unsigned WorkerThreadsWanted();

}  // namespace qz

#endif
