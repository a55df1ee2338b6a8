/*
 * Turns a picture held as plain lines into the stored form of its data type, and wraps the result
 * in a file when asked. EncodeLines checks the size of the picture, codes each line by type into a
 * buffer of its own and hands that to PutLine, which needs the finished length for the line
 * header. Type 24 leaves this path early, because Group 4 codes a line against the one above and
 * so needs the whole picture at once. MakeUntiledFile puts the coded lines behind a header from
 * IngrFileBuilder.
 */
#include "LineEncoders.h"

#include <bit>
#include <cstddef>
#include <stdexcept>

#include "G4Encoder.h"
#include "IngrFileBuilder.h"
#include "ingr/LineDecoder.h"

namespace qztest {

namespace {

using Line = std::vector<std::uint8_t>;

// Asks the module itself for the line length, so that the pictures here follow the same layout as
// the decoders' output.
std::size_t PictureLineBytes(const SamplePicture& picture) {
    qz::LineShape shape;
    shape.dataTypeCode = picture.dataTypeCode;
    shape.width = picture.width;
    shape.lines = picture.height;
    return qz::LineBytes(shape);
}

// A line behind its header; lines of an odd length get a padding byte.
void PutLine(Bytes& out, const Line& data, std::uint32_t lineIndex, bool lineHeaders) {
    if (lineHeaders) {
        // The length field counts the data words and the two header words behind it: 5 data bytes
        // make 3 words, the field holds 5, and a zero byte fills the last word.
        const std::size_t words = (data.size() + 1) / 2;
        if (words + 2 > 0xFFFF) throw std::length_error("line too long for a line header");
        PutLE16(out, 0x5900);
        PutLE16(out, static_cast<std::uint16_t>(words + 2));
        // Line numbers start at 1 and keep only their low 16 bits.
        PutLE16(out, static_cast<std::uint16_t>(lineIndex + 1));
        PutLE16(out, 0);
    }
    out.insert(out.end(), data.begin(), data.end());
    if (lineHeaders && data.size() % 2 != 0) out.push_back(0);
}

// Samples of `sampleBytes` bytes from the machine's order to little-endian.
Line LittleEndian(const std::uint8_t* line, std::size_t bytes, std::size_t sampleBytes) {
    Line out(line, line + bytes);
    // Only a big-endian build swaps anything; elsewhere the copy is already in the stored order.
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t at = 0; at + sampleBytes <= bytes; at += sampleBytes)
            for (std::size_t i = 0; i < sampleBytes / 2; ++i)
                std::swap(out[at + i], out[at + sampleBytes - 1 - i]);
    }
    return out;
}

int PackedPixel(const std::uint8_t* line, std::uint32_t x) {
    // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    return (line[x / 8] >> (7 - x % 8)) & 1;
}

// Runs longer than a word holds are split by runs of length 0 of the other colour.
void PutRun(Line& out, std::uint64_t length) {
    // A length of 65535 still fits one word; 70000 becomes 65535, 0, 4465, so the colours keep
    // alternating.
    while (length > 0xFFFF) {
        PutLE16(out, 0xFFFF);
        PutLE16(out, 0);
        length -= 0xFFFF;
    }
    PutLE16(out, static_cast<std::uint16_t>(length));
}

Line BilevelRuns(const std::uint8_t* line, std::uint32_t width) {
    Line out;
    // The runs start with colour 0, so a line whose first pixel is black begins with a run of
    // length 0. The pixels 00111000 give 2, 3, 3.
    int colour = 0;
    std::uint32_t x = 0;
    while (x < width) {
        std::uint32_t end = x;
        while (end < width && PackedPixel(line, end) == colour) ++end;
        PutRun(out, end - x);
        x = end;
        colour = 1 - colour;
    }
    // Colour has already flipped behind the last run, so 0 here means that the line ended in black
    // and needs a closing run of length 0.
    if (colour == 0 || width == 0) PutRun(out, 0);  // the last run is an off run
    return out;
}

Line ValueRuns(const std::uint8_t* line, std::uint32_t width) {
    Line out;
    for (std::uint32_t x = 0; x < width;) {
        // A run stops at 65535 pixels to fit its word; what is left follows as another pair with
        // the same value.
        std::uint32_t end = x;
        while (end < width && end - x < 0xFFFF && line[end] == line[x]) ++end;
        PutLE16(out, line[x]);
        PutLE16(out, static_cast<std::uint16_t>(end - x));
        x = end;
    }
    return out;
}

void PutByteRuns(Line& out, const std::uint8_t* plane, std::size_t step, std::uint32_t width) {
    // A step of 3 picks one colour out of interleaved pixels, a step of 1 reads neighbouring
    // bytes.
    const auto at = [&](std::uint32_t x) { return plane[x * step]; };
    std::uint32_t x = 0;
    while (x < width) {
        // The limit of 128 keeps the packet byte, 256 less the length, within 128 to 253. Literal
        // packets use 1 to 127, so the two kinds cannot be confused.
        std::uint32_t same = 1;
        while (x + same < width && same < 128 && at(x + same) == at(x)) ++same;
        if (same >= 3) {
            out.push_back(static_cast<std::uint8_t>(256 - same));
            out.push_back(at(x));
            x += same;
            continue;
        }
        // Literals up to the next run of three equal bytes.
        std::uint32_t end = x;
        // Two equal bytes stay among the literals, as a packet of their own would save nothing. A
        // A B B B becomes 2, A, A, 253, B.
        while (end < width && end - x < 127 &&
               !(end + 2 < width && at(end) == at(end + 1) && at(end) == at(end + 2)))
            ++end;
        if (end == x) end = x + 1;
        out.push_back(static_cast<std::uint8_t>(end - x));
        for (std::uint32_t k = x; k < end; ++k) out.push_back(at(k));
        x = end;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeLines(const SamplePicture& picture, bool lineHeaders) {
    const std::size_t lineBytes = PictureLineBytes(picture);
    // The loop below steps through the picture by lineBytes without further checks, so the size
    // must match exactly.
    if (picture.lines.size() != lineBytes * picture.height)
        throw std::invalid_argument("picture lines do not match its shape");
    if (picture.dataTypeCode == 24) return EncodeG4(picture.lines, picture.width, picture.height);
    Bytes out;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* line = picture.lines.data() + y * lineBytes;
        Line coded;
        switch (picture.dataTypeCode) {
            case 2:
            case 28:
                coded.assign(line, line + lineBytes);
                break;
            case 3:
                coded = LittleEndian(line, lineBytes, 2);
                break;
            case 4:
            case 5:
                coded = LittleEndian(line, lineBytes, 4);
                break;
            case 6:
                coded = LittleEndian(line, lineBytes, 8);
                break;
            case 9:
                coded = BilevelRuns(line, picture.width);
                break;
            case 10:
                coded = ValueRuns(line, picture.width);
                break;
            case 27:
                // Each line is stored as three planes one after the other, and no packet runs from
                // one plane into the next.
                for (std::size_t plane = 0; plane < 3; ++plane)
                    PutByteRuns(coded, line + plane, 3, picture.width);
                break;
            case 29:
                PutByteRuns(coded, line, 1, picture.width);
                break;
            default:
                throw std::invalid_argument("no writer for this data type");
        }
        PutLine(out, coded, y, lineHeaders);
    }
    return out;
}

std::vector<std::uint8_t> MakeUntiledFile(const SamplePicture& picture, bool lineHeaders,
                                          std::uint8_t orientation) {
    IngrFileBuilder builder;
    builder.dataTypeCode = picture.dataTypeCode;
    builder.pixelsPerLine = picture.width;
    builder.numberOfLines = picture.height;
    builder.scanlineOrientation = orientation;
    builder.data = EncodeLines(picture, lineHeaders);
    Bytes file = builder.Build();
    // The builder has no fields for these two bytes, so they are set in the finished file; its
    // default header of 1024 bytes covers both.
    constexpr std::size_t scannableFlag = 195;
    constexpr std::size_t fileVersion = 511;
    file[scannableFlag] = lineHeaders && picture.dataTypeCode != 24 ? 1 : 0;
    file[fileVersion] = 3;
    return file;
}

}  // namespace qztest
