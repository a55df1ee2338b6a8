#include "core/platform/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qz {

namespace {

// Every working buffer starts with this record, so that freeing it gives its bytes back to
// the allocator and the budget it came from. Its size keeps the buffer as aligned as
// malloc's blocks.
struct alignas(std::max_align_t) WorkBufferRecord {
    std::size_t bytes;  // the whole block, this record included
    WorkingMemoryBudget* budget;
    MemoryAllocator allocator;
};

void* SystemAllocate(void*, std::size_t bytes) {
    return std::malloc(bytes);
}

void SystemRelease(void*, void* memory, std::size_t) {
    std::free(memory);
}

void* AllocateRecorded(std::size_t bytes, const MemoryAllocator& allocator,
                       WorkingMemoryBudget* budget) {
    if (bytes > SIZE_MAX - sizeof(WorkBufferRecord)) return nullptr;
    if (budget != nullptr && !budget->Charge(bytes)) return nullptr;
    const std::size_t whole = sizeof(WorkBufferRecord) + bytes;
    void* memory = allocator.allocate(allocator.context, whole);
    if (memory == nullptr) {
        if (budget != nullptr) budget->Refund(bytes);
        return nullptr;
    }
    auto* record = static_cast<WorkBufferRecord*>(memory);
    record->bytes = whole;
    record->budget = budget;
    record->allocator = allocator;
    return record + 1;
}

}  // namespace

MemoryAllocator SystemMemory() {
    MemoryAllocator system;
    system.allocate = SystemAllocate;
    system.release = SystemRelease;
    return system;
}

void* AllocateWorkMemory(std::size_t bytes, WorkingMemoryBudget* budget) {
    if (budget == nullptr) return AllocateRecorded(bytes, SystemMemory(), nullptr);
    return AllocateRecorded(bytes, budget->Allocator(), budget);
}

void* AllocateWorkMemory(std::size_t bytes, const MemoryAllocator& allocator) {
    return AllocateRecorded(bytes, allocator, nullptr);
}

void FreeWorkMemory(void* memory) {
    if (memory == nullptr) return;
    WorkBufferRecord* record = static_cast<WorkBufferRecord*>(memory) - 1;
    // Copied out first: the record is part of the block it describes.
    const MemoryAllocator allocator = record->allocator;
    const std::size_t whole = record->bytes;
    if (record->budget != nullptr) record->budget->Refund(whole - sizeof(WorkBufferRecord));
    allocator.release(allocator.context, record, whole);
}

}  // namespace qz
