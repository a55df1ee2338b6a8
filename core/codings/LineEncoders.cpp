/*
 * Codes one line of pixels or samples into its stored form and appends the bytes to a vector,
 * leaving what the vector already holds. EncodeLine picks the coding from the data type code;
 * bilevel and value runs go out as 16-bit words, byte runs as single bytes. No state is kept
 * between calls, so each line is coded on its own. The line header holds the coded length, so a
 * line has to be coded before PutLineHeader can describe it, and PadLineData takes that same
 * length without the padding.
 */
#include "core/codings/LineEncoders.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/util/ByteOrder.h"
#include "core/format/LineHeader.h"

namespace qz {

namespace {

// Shifting puts the low byte first whatever the machine's order is.
void PutWord(WorkBytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A run of 70000 becomes 65535, 0, 4465: the 0 is an empty run of the other value, so the reader's
// alternation stays in step. Each split adds two words, which keeps the number of runs odd or even
// as it was.
void PutRun(WorkBytes& out, std::uint32_t length) {
    while (length > 0xFFFF) {
        PutWord(out, 0xFFFF);
        PutWord(out, 0);
        length -= 0xFFFF;
    }
    PutWord(out, static_cast<std::uint16_t>(length));
}

unsigned PixelAt(const std::uint8_t* line, std::uint32_t x) {
    return (line[x / 8] >> (7 - x % 8)) & 1u;
}

// The first pixel at `x` or after it whose value is not `value`; `width` when none is.
std::uint32_t RunEnd(const std::uint8_t* line, std::uint32_t x, std::uint32_t width,
                     unsigned value) {
    const std::uint8_t same = value != 0 ? 0xFF : 0x00;
    while (x < width) {
        // Eight pixels are skipped at once only from a byte boundary. In the last byte this can
        // carry x past the width, where the loop ends and `width` is returned.
        if (x % 8 == 0 && line[x / 8] == same) {
            x += 8;
            continue;
        }
        if (PixelAt(line, x) != value) return x;
        ++x;
    }
    return width;
}

}  // namespace

void EncodeBilevelRuns(const std::uint8_t* packedLine, std::uint32_t width, WorkBytes& out) {
    // Starting with off gives a line whose first pixel is on a leading run of 0: the byte 0xE0 at
    // width 8 is coded as 0, 3, 5.
    unsigned value = 0;
    std::uint32_t x = 0;
    while (x < width) {
        const std::uint32_t end = std::min(RunEnd(packedLine, x, width, value), width);
        PutRun(out, end - x);
        x = end;
        value ^= 1u;
    }
    // `value` was flipped after the last run, so 0 here means that run was on: eight on pixels
    // give 0, 8, 0.
    if (value == 0 || width == 0) PutRun(out, 0);  // the line ends with an off run
}

void EncodeValueRuns(const std::uint8_t* line, std::uint32_t width, WorkBytes& out) {
    for (std::uint32_t x = 0; x < width;) {
        // Starting one past x keeps the count at 1 or more. 70000 equal samples give two pairs,
        // counting 65535 and 4465.
        std::uint32_t end = x + 1;
        while (end < width && end - x < 0xFFFF && line[end] == line[x]) ++end;
        PutWord(out, line[x]);
        PutWord(out, static_cast<std::uint16_t>(end - x));
        x = end;
    }
}

void EncodeByteRuns(const std::uint8_t* plane, std::size_t step, std::uint32_t width,
                    WorkBytes& out) {
    const auto at = [&](std::uint32_t x) { return plane[x * step]; };
    std::uint32_t x = 0;
    while (x < width) {
        std::uint32_t same = 1;
        while (x + same < width && same < 128 && at(x + same) == at(x)) ++same;
        // Two equal bytes stay literal, since a run packet takes two bytes itself and would only
        // break up the literals. The limit of 128 above keeps the count byte in 128..253: 3 equal
        // bytes give 253, 128 give 128.
        if (same >= 3) {
            out.push_back(static_cast<std::uint8_t>(256 - same));
            out.push_back(at(x));
            x += same;
            continue;
        }
        // Literal bytes up to the next three equal bytes, at most 127 of them.
        std::uint32_t end = x + 1;
        // The bytes 1 2 2 7 7 7 stop this loop at end = 3, giving the packet 3, 1, 2, 2 and, on
        // the next round, 253, 7. Stopping at 127 keeps the count byte below the run codes.
        while (end < width && end - x < 127 &&
               !(end + 2 < width && at(end) == at(end + 1) && at(end) == at(end + 2)))
            ++end;
        out.push_back(static_cast<std::uint8_t>(end - x));
        for (std::uint32_t k = x; k < end; ++k) out.push_back(at(k));
        x = end;
    }
}

void EncodeLittleEndian(const std::uint8_t* line, std::size_t bytes, std::size_t sampleBytes,
                        WorkBytes& out) {
    const std::size_t start = out.size();
    out.insert(out.end(), line, line + bytes);
    if constexpr (std::endian::native == std::endian::big) {
        // Starting at `start` leaves alone the bytes that were in the vector before this call.
        for (std::size_t at = start; at + sampleBytes <= out.size(); at += sampleBytes)
            for (std::size_t i = 0; i < sampleBytes / 2; ++i)
                std::swap(out[at + i], out[at + sampleBytes - 1 - i]);
    }
}

void EncodeLine(std::uint16_t dataTypeCode, const std::uint8_t* line, std::uint32_t width,
                WorkBytes& out) {
    // As size_t, products such as 8 * w are not confined to 32 bits where size_t is wider.
    const std::size_t w = width;
    switch (dataTypeCode) {
        case 2:
            EncodeLittleEndian(line, w, 1, out);
            break;
        case 28:
            EncodeLittleEndian(line, 3 * w, 1, out);
            break;
        case 3:
            EncodeLittleEndian(line, 2 * w, 2, out);
            break;
        case 4:
        case 5:
            EncodeLittleEndian(line, 4 * w, 4, out);
            break;
        case 6:
            EncodeLittleEndian(line, 8 * w, 8, out);
            break;
        case 9:
            EncodeBilevelRuns(line, width, out);
            break;
        case 10:
            EncodeValueRuns(line, width, out);
            break;
        case 27:
            // Each plane is a call of its own, so no packet spans two planes.
            for (std::size_t plane = 0; plane < 3; ++plane)
                EncodeByteRuns(line + plane, 3, width, out);
            break;
        case 29:
            EncodeByteRuns(line, 1, width, out);
            break;
        default:
            break;  // the writer takes no other type to this point
    }
}

// Past line 65535 the number wraps in the third word with 0 in the fourth: one of the two
// readings of the last two words, and the one that files of fewer lines agree with.
bool PutLineHeader(std::size_t dataBytes, std::uint32_t lineIndex, std::uint8_t* header) {
    const std::size_t words = (dataBytes + 1) / 2;
    // Tested before W is narrowed to 16 bits; on false the header bytes are left unwritten.
    if (words > mostLineDataWords) return false;
    StoreLE16(header, lineHeaderMark);
    StoreLE16(header + 2, static_cast<std::uint16_t>(words + 2));
    StoreLE16(header + 4, static_cast<std::uint16_t>(lineIndex + 1));
    StoreLE16(header + 6, 0);
    return true;
}

void PadLineData(WorkBytes& out, std::size_t dataBytes) {
    // The line's own length decides, as out.size() also counts whatever stood in the vector before
    // it.
    if (dataBytes % 2 != 0) out.push_back(0);
}

}  // namespace qz
