// Objects of the library obtained through the platform's working memory from the handle's
// allocator rather than the global heap, so that the caller's allocator serves them, and
// counts and fails them, like every other block.
#ifndef INGR_LIBRARY_COUNTED_ALLOCATION_H
#define INGR_LIBRARY_COUNTED_ALLOCATION_H

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/platform/Memory.h"

namespace qz::library {

struct CountedDelete {
    template <class T>
    void operator()(T* object) const {
        // The block starts at the most derived object, which a base pointer need not.
        void* memory;
        if constexpr (std::is_polymorphic_v<T>) {
            memory = dynamic_cast<void*>(object);
        } else {
            memory = object;
        }
        object->~T();
        FreeWorkMemory(memory);
    }
};

template <class T>
using CountedPtr = std::unique_ptr<T, CountedDelete>;

// A new T from `allocator`, or null when its memory cannot be obtained. A constructor that
// throws leaves nothing allocated.
template <class T, class... Arguments>
CountedPtr<T> MakeCounted(const MemoryAllocator& allocator, Arguments&&... arguments) {
    void* memory = AllocateWorkMemory(sizeof(T), allocator);
    if (memory == nullptr) return nullptr;
    try {
        return CountedPtr<T>(::new (memory) T(std::forward<Arguments>(arguments)...));
    } catch (...) {
        FreeWorkMemory(memory);
        throw;
    }
}

}  // namespace qz::library

#endif
