/*
 * Checks a caller's pair of memory callbacks and repacks them, with their context, for the core;
 * the check comes first, because the conversion copies the callbacks without testing them for
 * null.
 */
#include "CallerAllocator.h"

#include "ErrorReport.h"

namespace qz::library {

ingr_status CheckCallerAllocator(const ingr_allocator* given, ingr_error* error) {
    if (given == nullptr || (given->allocate != nullptr && given->release != nullptr)) {
        return INGR_OK;
    }
    return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                "the allocator needs both its allocate and release callbacks");
}

MemoryAllocator CallerAllocator(const ingr_allocator* given) {
    if (given == nullptr) return SystemMemory();
    MemoryAllocator allocator;
    allocator.context = given->context;
    allocator.allocate = given->allocate;
    allocator.release = given->release;
    return allocator;
}

}  // namespace qz::library
