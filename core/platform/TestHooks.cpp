/*
 * Counts allocations, working buffers, files and threads for tests, and decides which allocation
 * steps are made to fail. The functions reach the counters through a thread-local pointer that
 * starts at the thread's own state; SharedHookState redirects it for a scope, so that a worker's
 * steps land in the state of the thread it works for.
 */
#include "core/platform/TestHooks.h"

#ifdef QZ_TEST_HOOKS

#include <atomic>

namespace qz::testhooks {

// Atomic, since the workers of a read count into the state of the thread that started them.
struct HookState {
    std::atomic<int> allocationSteps{0};
    std::atomic<int> liveGlobalBlocks{0};
    std::atomic<int> liveWorkBuffers{0};
    std::atomic<long long> liveWorkBytes{0};
    std::atomic<long long> peakWorkBytes{0};
    std::atomic<int> openFiles{0};
    std::atomic<int> workerThreadsStarted{0};
    std::atomic<int> failAt{0};
    std::atomic<bool> failAll{false};
};

namespace {

// Ends with its thread, so a thread that lends its state must outlive the borrowers' use of it.
thread_local HookState ownState;
thread_local HookState* state = &ownState;

}  // namespace

HookState* CurrentHookState() {
    return state;
}

// Keeps the pointer in force before, not ownState, so nested scopes unwind in order.
SharedHookState::SharedHookState(HookState* shared) : own_(state) {
    state = shared;
}

SharedHookState::~SharedHookState() {
    state = own_;
}

// The count restarts at 0, so n = 3 fails the third step from here.
void FailAllocationStep(int n) {
    state->failAt = n;
    state->failAll = false;
    state->allocationSteps = 0;
}

void FailAllAllocationSteps(bool fail) {
    state->failAll = fail;
    state->failAt = 0;
}

Counters Current() {
    Counters counters;
    counters.allocationSteps = state->allocationSteps;
    counters.liveGlobalBlocks = state->liveGlobalBlocks;
    counters.liveWorkBuffers = state->liveWorkBuffers;
    counters.liveWorkBytes = state->liveWorkBytes;
    counters.peakWorkBytes = state->peakWorkBytes;
    counters.openFiles = state->openFiles;
    counters.workerThreadsStarted = state->workerThreadsStarted;
    return counters;
}

bool AllocationStepFails() {
    // One step number per step, whichever thread takes it: exactly one step fails.
    const int step = ++state->allocationSteps;
    // Steps are numbered from 1, so failAt 0 matches none.
    return state->failAll || step == state->failAt;
}

void CountGlobalBlock(int delta) {
    state->liveGlobalBlocks += delta;
}
void CountWorkBuffer(int delta, long long bytes) {
    state->liveWorkBuffers += delta;
    const long long live = state->liveWorkBytes += bytes;
    long long peak = state->peakWorkBytes.load();
    // A failed exchange reloads `peak`, so the loop ends once this value is stored or another
    // thread's peak is at least as high.
    while (live > peak && !state->peakWorkBytes.compare_exchange_weak(peak, live)) {
    }
}

void ResetPeakWorkBytes() {
    state->peakWorkBytes = state->liveWorkBytes.load();
}
void CountOpenFile(int delta) {
    state->openFiles += delta;
}

void CountWorkerThreadStarted() {
    ++state->workerThreadsStarted;
}

}  // namespace qz::testhooks

#endif
