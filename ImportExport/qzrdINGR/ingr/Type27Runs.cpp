// Type 27 planes unpacked packet by packet and interleaved into bitmap rows. A whole image is
// decoded from a window of coded bytes read from the file in large pieces; a single plane
// (UnpackPlaneRuns) is read from the file packet by packet, so that the file stands right
// behind it afterwards.
//
// The end of the file reads as the byte 0xFF, so from the first byte that is missing on,
// every byte a plane receives is 0xFF: a missing count is a repeat of one copy, and a
// missing literal or repeat value is 0xFF. Once the data has ended, the rest of the plane
// and of the image is therefore known to be white, and it is filled as such instead of
// being decoded one end mark at a time.
//
// Every packet either yields at least one byte or takes two bytes of the file (a zero
// count), so a plane costs at most `width` packets plus half of the file's remaining bytes.
#include "Type27Runs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/codings/ColourInterleave.h"

namespace qz {

namespace {

constexpr std::uint8_t endByte = 0xFF;

// UnpackPlaneRuns that also says whether the file ended while the plane was read; the
// plane is complete either way.
bool UnpackPlane(ByteStream& file, std::uint8_t* plane, std::uint32_t width) {
    std::uint32_t x = 0;
    while (x < width) {
        const int countByte = file.ReadByte();
        if (countByte == ByteStream::endOfStream) {
            std::memset(plane + x, endByte, width - x);
            return true;
        }
        const int count = static_cast<std::int8_t>(static_cast<std::uint8_t>(countByte));
        if (count > 0) {
            // x < width here: the literal bytes that fit go straight into the plane, the
            // rest of the packet is read and dropped.
            const std::uint32_t literal = static_cast<std::uint32_t>(count);
            const std::uint32_t kept = std::min(literal, width - x);
            const std::size_t got = file.Read(plane + x, kept);
            if (got < kept) {
                std::memset(plane + x + got, endByte, width - x - got);
                return true;
            }
            x += kept;
            if (kept < literal) {
                std::uint8_t dropped[127];
                const std::size_t rest = literal - kept;
                if (file.Read(dropped, rest) < rest) return true;
            }
        } else {
            const int value = file.ReadByte();
            if (value == ByteStream::endOfStream) {
                std::memset(plane + x, endByte, width - x);
                return true;
            }
            const std::uint32_t copies = std::min(static_cast<std::uint32_t>(-count), width - x);
            if (copies != 0) std::memset(plane + x, value, copies);
            x += copies;
        }
    }
    return false;
}

// The coded bytes of the image, taken from the file in large pieces so that a packet is
// decoded from memory. At least `maxPacketBytes` bytes are available before each packet
// until the file ends, and `slackBytes` more may be read (not used) behind the last one.
class CodedWindow {
public:
    static constexpr std::ptrdiff_t maxPacketBytes = 128;  // a count and 127 literal bytes

    explicit CodedWindow(ByteStream& file) : file_(file) {}
    CodedWindow(const CodedWindow&) = delete;
    CodedWindow& operator=(const CodedWindow&) = delete;

    // Refills when fewer than a whole packet's bytes are left, unless the file has ended.
    void Reserve() {
        if (end - next < maxPacketBytes && !ended_) Refill();
    }
    bool HoldsWholePacket() const { return end - next >= maxPacketBytes; }

    // The next coded byte and the end of those read; the decoder moves `next` on.
    const std::uint8_t* next = bytes_;
    const std::uint8_t* end = bytes_;

private:
    // A request of at least the stream's own buffer size goes straight from the file into
    // the window, so the bytes are not copied twice.
    static constexpr std::size_t capacity = 32768 + maxPacketBytes;
    static constexpr std::size_t slackBytes = 128;

    void Refill() {
        const auto kept = static_cast<std::size_t>(end - next);
        std::memmove(bytes_, next, kept);
        const std::size_t wanted = capacity - kept;
        const std::size_t got = file_.Read(bytes_ + kept, wanted);
        ended_ = got < wanted;
        next = bytes_;
        end = bytes_ + kept + got;
    }

    ByteStream& file_;
    bool ended_ = false;
    // Cleared once, so that the bytes a fixed-size copy takes behind the data are defined.
    std::uint8_t bytes_[capacity + slackBytes] = {};
};

// One packet, with the end of the data checked byte by byte: used near the end of a plane,
// where a packet may run past it, and at the end of the file, where the window holds all
// that is left. False when the data ended inside the packet; the plane is then complete.
bool UnpackPacketChecked(CodedWindow& window, std::uint8_t* plane, std::uint32_t width,
                         std::uint32_t& x) {
    const std::uint8_t*& next = window.next;
    const std::uint8_t* const end = window.end;
    if (next == end) {
        std::memset(plane + x, endByte, width - x);
        return false;
    }
    const int count = static_cast<std::int8_t>(*next++);
    const auto available = static_cast<std::uint32_t>(end - next);
    if (count > 0) {
        const auto literal = static_cast<std::uint32_t>(count);
        const std::uint32_t kept = std::min(literal, width - x);
        if (available < kept) {
            std::memcpy(plane + x, next, available);
            std::memset(plane + x + available, endByte, width - x - available);
            next = end;
            return false;
        }
        std::memcpy(plane + x, next, kept);
        x += kept;
        if (available < literal) {  // the dropped rest runs past the end
            next = end;
            return false;
        }
        next += literal;
        return true;
    }
    if (available == 0) {
        std::memset(plane + x, endByte, width - x);
        return false;
    }
    const std::uint8_t value = *next++;
    const std::uint32_t copies = std::min(static_cast<std::uint32_t>(-count), width - x);
    std::memset(plane + x, value, copies);
    x += copies;
    return true;
}

// UnpackPlane over the window. Where both the plane and the window have room for the
// largest packet, every packet is copied or filled as 128 bytes, whatever its count: a
// fixed-size copy costs no branches on the length, and the bytes it writes behind the
// packet's own are written again by the packets that follow, before the plane is complete.
bool UnpackPlaneFromWindow(CodedWindow& window, std::uint8_t* plane, std::uint32_t width) {
    constexpr std::uint32_t fixedBytes = CodedWindow::maxPacketBytes;
    std::uint32_t x = 0;
    while (x < width) {
        window.Reserve();
        const std::uint8_t* next = window.next;
        const std::uint8_t* const end = window.end;
        while (width - x >= fixedBytes && end - next >= CodedWindow::maxPacketBytes) {
            const int count = static_cast<std::int8_t>(next[0]);
            if (count > 0) {
                std::memcpy(plane + x, next + 1, fixedBytes);
                next += 1 + count;
                x += static_cast<std::uint32_t>(count);
            } else {
                std::memset(plane + x, next[1], fixedBytes);
                next += 2;
                x += static_cast<std::uint32_t>(-count);
            }
        }
        window.next = next;
        if (x >= width) break;
        // Near the end of the plane, or of the file once the window holds all that is left.
        window.Reserve();
        if (width - x >= fixedBytes && window.HoldsWholePacket()) continue;
        if (!UnpackPacketChecked(window, plane, width, x)) return true;
    }
    return false;
}

}  // namespace

void UnpackPlaneRuns(ByteStream& file, std::uint8_t* plane, std::uint32_t width) {
    UnpackPlane(file, plane, width);
}

void ReadType27Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                    std::uint8_t* pixelRows, std::uint32_t rowStride, std::uint8_t* red,
                    std::uint8_t* green, std::uint8_t* blue) {
    // A plane of no bytes reads no packet, so an image without width reads nothing.
    if (width == 0) return;
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    CodedWindow window(file);
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        // Each plane goes on from where the one before ended. Once the file has ended, the
        // planes that follow are all 0xFF.
        bool ended = UnpackPlaneFromWindow(window, red, width);
        if (ended)
            std::memset(green, endByte, width);
        else
            ended = UnpackPlaneFromWindow(window, green, width);
        if (ended)
            std::memset(blue, endByte, width);
        else
            ended = UnpackPlaneFromWindow(window, blue, width);

        InterleavePlanes(red, green, blue, width, row);
        if (ended) {
            // Every later line is white; the padding keeps its zeros.
            for (std::uint32_t later = line + 1; later < lines; ++later) {
                std::memset(pixelRows + static_cast<std::size_t>(lines - 1 - later) * rowStride,
                            endByte, pixelBytes);
            }
            return;
        }
    }
}

}  // namespace qz
