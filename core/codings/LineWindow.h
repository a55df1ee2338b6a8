// The coded bytes of run-length lines, taken from the file in large pieces so that runs are
// decoded from memory. It reads ahead: afterwards the file may stand anywhere behind the
// last byte decoded.
#ifndef QZ_INGR_LINE_WINDOW_H
#define QZ_INGR_LINE_WINDOW_H

#include <cstddef>
#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "core/codings/LineDecoder.h"
#include "core/format/LineHeader.h"

namespace qz {

class LineWindow {
public:
    // Bytes behind the window's end that may be read (not used) by fixed-size copies.
    static constexpr std::size_t slackBytes = 256;

    explicit LineWindow(ByteStream& file) : file_(file) {}
    LineWindow(const LineWindow&) = delete;
    LineWindow& operator=(const LineWindow&) = delete;

    // The fewest bytes a caller may supply (UseBytes).
    static constexpr std::size_t leastSuppliedBytes = ByteStream::bufferSize + 2 * slackBytes;

    // Room for at least `mostReserved` bytes at once (Reserve's largest request); false when
    // the memory cannot be obtained.
    bool Allocate(std::size_t mostReserved, WorkingMemoryBudget* budget);
    // The window in `size` bytes (at least leastSuppliedBytes) that the caller owns and that
    // outlive it: room for up to size - 2 * slackBytes bytes at once.
    void UseBytes(std::uint8_t* bytes, std::size_t size);
    // At least `count` bytes (at most mostReserved) in [next, end); false when the file ends
    // first, with all that is left in the window.
    bool Reserve(std::size_t count) {
        return static_cast<std::size_t>(end - next) >= count || Refill(count);
    }

    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;

private:
    bool Refill(std::size_t count);

    ByteStream& file_;
    WorkBuffer<std::uint8_t> bytes_;
    std::uint8_t* start_ = nullptr;  // the bytes obtained, or those supplied
    std::size_t capacity_ = 0;
    bool ended_ = false;
};

// The most data words a run-length line is taken to hold: `soundMost`, what a sound line
// can need with room to spare for any writer, at most what a line header can announce.
std::uint32_t BoundedLineDataWords(std::uint64_t soundMost);

// The window room a line of at most `mostDataWords` data words takes with its header.
inline std::size_t HeaderedLineBytes(std::uint32_t mostDataWords) {
    return lineHeaderBytes + 2 * std::size_t{mostDataWords};
}

// Takes the line header of line `lineIndex` from `window` and makes the data words it
// announces (between `leastDataWords` and `mostDataWords`) stand at window.next, their
// bytes in `dataBytes`. badLineHeader for a header that is not one, endOfData when the file
// ends first, otherwise none.
DamageKind ReserveHeaderedLine(LineWindow& window, std::uint32_t lineIndex,
                               std::uint32_t leastDataWords, std::uint32_t mostDataWords,
                               std::size_t& dataBytes);

}  // namespace qz

#endif
