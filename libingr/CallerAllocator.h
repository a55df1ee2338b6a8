// The ingr_allocator a caller gives to the _ex opens and creates, as the core's working memory
// takes it: null means the system's heap, and one given needs both of its callbacks.
#ifndef INGR_LIBRARY_CALLER_ALLOCATOR_H
#define INGR_LIBRARY_CALLER_ALLOCATOR_H

#include "core/platform/Memory.h"
#include "ingr/ingr.h"

namespace qz::library {

// INGR_OK for null or an allocator with both callbacks; otherwise INGR_INVALID_ARGUMENT,
// with `error` saying why.
ingr_status CheckCallerAllocator(const ingr_allocator* given, ingr_error* error);
// The allocator's callbacks for the core (the system's heap for null).
MemoryAllocator CallerAllocator(const ingr_allocator* given);

}  // namespace qz::library

#endif
