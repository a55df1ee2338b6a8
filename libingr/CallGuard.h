// Every C function runs its body through Guarded: nothing the body throws crosses the C
// interface. Memory that could not be obtained becomes INGR_OUT_OF_MEMORY, as does anything
// else thrown, which only a failed allocation inside the standard library can be.
#ifndef INGR_LIBRARY_CALL_GUARD_H
#define INGR_LIBRARY_CALL_GUARD_H

#include <new>

#include "ErrorReport.h"

namespace qz::library {

template <class Body>
ingr_status Guarded(ingr_error* error, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(error, INGR_OUT_OF_MEMORY, nullptr, "memory could not be obtained");
    } catch (...) {
        return Fail(error, INGR_OUT_OF_MEMORY, nullptr,
                    "memory could not be obtained inside the standard library");
    }
}

}  // namespace qz::library

#endif
