/*
 * Counts allocation steps, global blocks, work buffers and open files, and makes chosen allocation
 * steps fail. The state is per thread, so a failure armed on one thread does not reach another.
 * Arming a single step restarts the step count.
 */
#include "TestHooks.h"

#ifdef QZ_TEST_HOOKS

namespace qz::testhooks {
namespace {

struct HookState {
    Counters counters;
    int failAt = 0;
    bool failAll = false;
};

thread_local HookState state;

}  // namespace

void FailAllocationStep(int n) {
    state.failAt = n;
    state.failAll = false;
    state.counters.allocationSteps = 0;
}

void FailAllAllocationSteps(bool fail) {
    state.failAll = fail;
    state.failAt = 0;
}

Counters Current() {
    return state.counters;
}

bool AllocationStepFails() {
    ++state.counters.allocationSteps;
    // The step is counted before the test, so steps number from 1: after FailAllocationStep(3) two
    // pass and the third fails.
    return state.failAll || state.counters.allocationSteps == state.failAt;
}

void CountGlobalBlock(int delta) {
    state.counters.liveGlobalBlocks += delta;
}
void CountWorkBuffer(int delta, long long bytes) {
    state.counters.liveWorkBuffers += delta;
    state.counters.liveWorkBytes += bytes;
    if (state.counters.liveWorkBytes > state.counters.peakWorkBytes)
        state.counters.peakWorkBytes = state.counters.liveWorkBytes;
}

void ResetPeakWorkBytes() {
    state.counters.peakWorkBytes = state.counters.liveWorkBytes;
}
void CountOpenFile(int delta) {
    state.counters.openFiles += delta;
}

}  // namespace qz::testhooks

#endif
