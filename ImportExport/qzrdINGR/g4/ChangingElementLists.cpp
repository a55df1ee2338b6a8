/*
 * Sets up, exchanges and frees the two arrays of a line decode; width must be set before Allocate,
 * which sizes both from it.
 */
#include "ChangingElementLists.h"

#include <cstring>
#include <utility>

#include "platform/Memory.h"

namespace qz {

bool ChangingElementLists::Allocate() {
    Release();
    const std::size_t entries = static_cast<std::size_t>(width) + extraEntries;
    const std::size_t bytes = entries * sizeof(std::int32_t);
    reference = static_cast<std::int32_t*>(AllocateWorkMemory(bytes));
    if (reference == nullptr) return false;
    coding = static_cast<std::int32_t*>(AllocateWorkMemory(bytes));
    if (coding == nullptr) {
        Release();
        return false;
    }
    std::memset(reference, 0, bytes);
    std::memset(coding, 0, bytes);
    // The imaginary white line above the first line: no element, then the terminators.
    reference[0] = -1;
    // With b1 at width, a first line coded as a single V0 comes out white.
    reference[1] = reference[2] = reference[3] = width;
    referenceLast = 3;
    coding[0] = -1;
    count = 0;
    return true;
}

void ChangingElementLists::Release() {
    FreeWorkMemory(reference);
    FreeWorkMemory(coding);
    // The destructor calls Release again, so no freed pointer may stay.
    reference = nullptr;
    coding = nullptr;
}

void ChangingElementLists::CloseLineAndExchange() {
    coding[0] = -1;
    // With count 2 and width 8, entries 3 to 5 become 8; count above MostElements() would write
    // past the array.
    coding[count + 1] = coding[count + 2] = coding[count + 3] = width;
    referenceLast = count + 3;
    std::swap(reference, coding);
    count = 0;
}

}  // namespace qz
