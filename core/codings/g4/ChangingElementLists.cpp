/*
 * Obtains, grows and exchanges the two position arrays of the Group 4 decoder. Only the coding
 * array grows, as a line's elements arrive; closing the line swaps the arrays by pointer, so the
 * next line is coded against it without a copy. Width, budget and wholeWidth must be set before
 * Allocate.
 */
#include "core/codings/g4/ChangingElementLists.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/platform/Memory.h"

namespace qz {

namespace {

std::int32_t* AllocateEntries(std::int32_t entries, WorkingMemoryBudget* budget) {
    return static_cast<std::int32_t*>(
        AllocateWorkMemory(static_cast<std::size_t>(entries) * sizeof(std::int32_t), budget));
}

}  // namespace

bool ChangingElementLists::Allocate() {
    Release();
    const std::int32_t entries =
        wholeWidth ? width + extraEntries : std::min(width + extraEntries, initialEntries);
    reference = AllocateEntries(entries, budget);
    if (reference == nullptr) return false;
    coding = AllocateEntries(entries, budget);
    if (coding == nullptr) {
        Release();
        return false;
    }
    referenceCapacity = codingCapacity = entries;
    // The imaginary white line above the first line: no element, then the terminators.
    reference[0] = -1;
    reference[1] = reference[2] = reference[3] = width;
    referenceLast = 3;
    coding[0] = -1;
    count = 0;
    return true;
}

void ChangingElementLists::Release() {
    FreeWorkMemory(reference);
    FreeWorkMemory(coding);
    reference = nullptr;
    coding = nullptr;
    referenceCapacity = codingCapacity = 0;
}

bool ChangingElementLists::GrowCoding() {
    // Doubling keeps the copies few; the width bounds the array as it bounds the line.
    const std::int32_t most = width + extraEntries;
    // count + 5 covers the leading -1, the stored elements, one more and three terminators. At
    // width 5000 the capacity goes 1024, 2048, 4096, then 5025.
    const std::int32_t wanted =
        std::max(count + 5, codingCapacity <= most / 2 ? 2 * codingCapacity : most);
    const std::int32_t entries = std::min(wanted, most);
    if (entries <= codingCapacity) return false;  // full: the caller's element limit is hit first
    std::int32_t* grown = AllocateEntries(entries, budget);
    if (grown == nullptr) return false;
    // Terminators are not copied: they are written only when the line closes.
    std::memcpy(grown, coding, static_cast<std::size_t>(count + 1) * sizeof(std::int32_t));
    FreeWorkMemory(coding);
    coding = grown;
    codingCapacity = entries;
    return true;
}

void ChangingElementLists::CloseLineAndExchange() {
    coding[0] = -1;
    coding[count + 1] = coding[count + 2] = coding[count + 3] = width;
    referenceLast = count + 3;
    std::swap(reference, coding);
    // Capacities travel with their arrays, which may differ in size after growth; otherwise
    // MakeRoomForElement would test the wrong bound.
    std::swap(referenceCapacity, codingCapacity);
    count = 0;
}

}  // namespace qz
