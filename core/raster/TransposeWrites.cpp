// Writing target rows in whole cache lines past the caches (see TransposePlan.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TransposePlan.h"

namespace qz::transpose {

namespace {

void StreamLine(std::uint8_t* to, const std::uint8_t* from) {
#if defined(__SSE2__)
    for (std::size_t at = 0; at < cacheLine; at += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), Load16(from + at));
    }
#else
    std::memcpy(to, from, cacheLine);
#endif
}

}  // namespace

void EndStreamedStores() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void PutPiece(const Plan& plan, std::uint8_t* row, std::size_t offset, std::uint8_t* piece,
              std::size_t bytes, bool last) {
    // The bytes of the target row before its first line boundary lie in its first, shared line.
    const auto past = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(row) % cacheLine);
    const std::size_t head = (cacheLine - past) % cacheLine;
    if (last) {
        const std::size_t carried = offset == 0 ? 0 : past;
        std::memcpy(row + offset - carried, piece - carried, bytes + carried);
        plan.ClearPadding(row);
        return;
    }
    std::size_t start = offset - past;  // the line boundary the carried bytes start from
    const std::uint8_t* from = piece - past;
    std::size_t length = bytes + past;
    if (offset == 0) {
        std::memcpy(row, piece, head);
        start = head;
        from = piece + head;
        length = bytes - head;
    }
    for (std::size_t at = 0; at + cacheLine <= length; at += cacheLine) {
        StreamLine(row + start + at, from + at);
    }
    // The last `past` bytes (what is left after the whole lines) wait for the next piece.
    if (past != 0) std::memcpy(piece - carryRoom, piece + bytes - cacheLine, cacheLine);
}

}  // namespace qz::transpose
