// The writer's way to its target: coded bytes gather in `pending` and go on in large
// writes; a failure of the target marks the writer failed and reports the target's reason.
#ifndef INGR_LIBRARY_WRITER_OUTPUT_H
#define INGR_LIBRARY_WRITER_OUTPUT_H

#include <cstddef>
#include <cstdint>

#include "WriterHandle.h"
#include "ingr/ingr.h"

namespace qz::library {

// Pending bytes beyond this go on to the target.
constexpr std::size_t pendingBytesWritten = std::size_t{1} << 20;

// Hands the pending bytes to the target. INGR_OK, or INGR_CANNOT_WRITE with `error` filled.
ingr_status FlushPending(ingr_writer& writer, ingr_error* error);

// FlushPending once `pending` holds more than pendingBytesWritten.
inline ingr_status FlushWhenFull(ingr_writer& writer, ingr_error* error) {
    if (writer.pending.size() < pendingBytesWritten) return INGR_OK;
    return FlushPending(writer, error);
}

// Writes `size` bytes straight to the target (after the pending ones).
ingr_status WriteThrough(ingr_writer& writer, const void* data, std::size_t size,
                         ingr_error* error);

// The writer failed for good: INGR_CANNOT_WRITE with the target's reason.
ingr_status FailTarget(ingr_writer& writer, ingr_error* error);

}  // namespace qz::library

#endif
