// Test-only controls over the module's allocations and files. They exist only in builds
// made with QZ_TEST_HOOKS (the library that the unit tests link), never in the module.
// All state is per thread, so tests may read files on several threads at once; a worker
// thread that works for a read takes on the state of the thread that started it
// (SharedHookState), so that its allocations count and fail with the read's own.
#ifndef QZ_PLATFORM_TEST_HOOKS_H
#define QZ_PLATFORM_TEST_HOOKS_H

#ifdef QZ_TEST_HOOKS

namespace qz::testhooks {

struct Counters {
    int allocationSteps = 0;       // allocations, resizes and locks attempted on this thread
    int liveGlobalBlocks = 0;      // global blocks allocated and not yet freed
    int liveWorkBuffers = 0;       // working buffers obtained and not yet released
    long long liveWorkBytes = 0;   // their bytes
    long long peakWorkBytes = 0;   // the most liveWorkBytes since the last ResetPeakWorkBytes
    int openFiles = 0;             // file streams open
    int workerThreadsStarted = 0;  // threads started for the reads of this thread
};

// Makes the n-th allocation step from now (1-based) fail, and every later one succeed;
// 0 makes none fail. Resets the step count.
void FailAllocationStep(int n);
// Makes every allocation step from now on fail (true) or not (false).
void FailAllAllocationSteps(bool fail);
Counters Current();
// Starts a new peak of working bytes from what is held now.
void ResetPeakWorkBytes();
// The hook state of the calling thread, to be shared by the threads that work for it.
struct HookState;
HookState* CurrentHookState();
// While it lives, the calling thread counts and fails its steps in `state`.
class SharedHookState {
public:
    explicit SharedHookState(HookState* state);
    ~SharedHookState();
    SharedHookState(const SharedHookState&) = delete;
    SharedHookState& operator=(const SharedHookState&) = delete;

private:
    HookState* own_;
};

// Called by the memory and file layer.
bool AllocationStepFails();
void CountGlobalBlock(int delta);
void CountWorkBuffer(int delta, long long bytes);
void CountOpenFile(int delta);
void CountWorkerThreadStarted();

}  // namespace qz::testhooks

#endif
#endif
