// Type 27 planes unpacked packet by packet and interleaved into bitmap rows.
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
#include <bit>
#include <cstring>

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

std::uint32_t LoadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void StoreWord(std::uint8_t* bytes, std::uint32_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

// Writes pixel x of the row as blue[x], green[x], red[x]. On little-endian machines four
// pixels go at a time: three words loaded from the planes give the row's next three words.
void InterleavePlanes(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                      std::uint32_t width, std::uint8_t* row) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4) {
            const std::uint32_t r = LoadWord(red + x);
            const std::uint32_t g = LoadWord(green + x);
            const std::uint32_t b = LoadWord(blue + x);
            std::uint8_t* out = row + 3 * static_cast<std::size_t>(x);
            StoreWord(out,
                      (b & 0xFFu) | (g & 0xFFu) << 8 | (r & 0xFFu) << 16 | (b & 0xFF00u) << 16);
            StoreWord(out + 4,
                      (g >> 8 & 0xFFu) | (r & 0xFF00u) | (b & 0xFF0000u) | (g & 0xFF0000u) << 8);
            StoreWord(out + 8, (r >> 16 & 0xFFu) | (b >> 16 & 0xFF00u) | (g >> 8 & 0xFF0000u) |
                                   (r & 0xFF000000u));
        }
    }
    for (; x < width; ++x) {
        row[3 * static_cast<std::size_t>(x)] = blue[x];
        row[3 * static_cast<std::size_t>(x) + 1] = green[x];
        row[3 * static_cast<std::size_t>(x) + 2] = red[x];
    }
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
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        // Each plane goes on from where the one before left the file. Once the file has
        // ended, the planes that follow are all 0xFF.
        bool ended = UnpackPlane(file, red, width);
        if (ended)
            std::memset(green, endByte, width);
        else
            ended = UnpackPlane(file, green, width);
        if (ended)
            std::memset(blue, endByte, width);
        else
            ended = UnpackPlane(file, blue, width);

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
