#include "core/platform/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/platform/TestHooks.h"

namespace qz {

#ifdef QZ_TEST_HOOKS
#define QZ_ALLOCATION_STEP_FAILS() (testhooks::AllocationStepFails())
#define QZ_COUNT_WORK_BUFFER(delta, bytes) testhooks::CountWorkBuffer(delta, bytes)
#else
#define QZ_ALLOCATION_STEP_FAILS() false
#define QZ_COUNT_WORK_BUFFER(delta, bytes) static_cast<void>(0)
#endif

namespace {

// Every working buffer starts with this record, so that freeing it gives its bytes back to
// the budget it was charged to. Its size keeps the buffer as aligned as malloc's blocks.
struct alignas(std::max_align_t) WorkBufferRecord {
    std::size_t bytes;
    WorkingMemoryBudget* budget;
};

}  // namespace

void* AllocateWorkMemory(std::size_t bytes, WorkingMemoryBudget* budget) {
    if (QZ_ALLOCATION_STEP_FAILS()) return nullptr;
    if (bytes > SIZE_MAX - sizeof(WorkBufferRecord)) return nullptr;
    if (budget != nullptr && !budget->Charge(bytes)) return nullptr;
    void* memory = std::malloc(sizeof(WorkBufferRecord) + bytes);
    if (memory == nullptr) {
        if (budget != nullptr) budget->Refund(bytes);
        return nullptr;
    }
    auto* record = static_cast<WorkBufferRecord*>(memory);
    record->bytes = bytes;
    record->budget = budget;
    QZ_COUNT_WORK_BUFFER(1, static_cast<long long>(bytes));
    return record + 1;
}

void FreeWorkMemory(void* memory) {
    if (memory == nullptr) return;
    WorkBufferRecord* record = static_cast<WorkBufferRecord*>(memory) - 1;
    QZ_COUNT_WORK_BUFFER(-1, -static_cast<long long>(record->bytes));
    if (record->budget != nullptr) record->budget->Refund(record->bytes);
    std::free(record);
}

}  // namespace qz
