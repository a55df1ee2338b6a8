// The stored lines of every data type the line decoders read, coded by the core's line and
// Group 4 encoders, and whole untiled files around them: what the decoder tests (and the
// tiled-file writer) code their pictures with, built by hand so that a test may set any
// header field.
#ifndef QZ_TESTS_LINE_ENCODERS_H
#define QZ_TESTS_LINE_ENCODERS_H

#include <cstdint>
#include <vector>

namespace qztest {

// Bytes of one pixel of `dataTypeCode` in rows of whole samples, as the reader library
// delivers and the writer takes them: bilevel one byte a pixel, colour three, wider
// samples their size. Throws std::invalid_argument for a code the data types do not know.
std::uint32_t PixelBytes(std::uint16_t dataTypeCode);

struct SamplePicture {
    std::uint16_t dataTypeCode;
    std::uint32_t width, height;
    std::vector<std::uint8_t> lines;  // LineBytes layout, line after line
};

// The coded lines of `picture` as its data type stores them, each behind a line header
// when `lineHeaders` is set (Group 4 lines have none: the flag is ignored for type 24).
// Run-length types code short runs as runs and the rest as they come: 9 and 10 one run per
// change of value, 27 and 29 repeat packets for three equal bytes or more, literal
// packets otherwise.
std::vector<std::uint8_t> EncodeLines(const SamplePicture& picture, bool lineHeaders);

// Appends line `lineIndex` (from 0) of `width` pixels of `dataTypeCode` (any EncodeLines
// codes but 24), in the LineBytes layout, coded as EncodeLines codes it: for writers that
// stream a file line by line.
void AppendCodedLine(std::uint16_t dataTypeCode, const std::uint8_t* line, std::uint32_t width,
                     std::uint32_t lineIndex, bool lineHeaders, std::vector<std::uint8_t>& out);

// A whole file: two header blocks (0x0908, words to follow 0x01FE, the data type, width,
// height, orientation, the scannable flag), then EncodeLines at offset 1024.
std::vector<std::uint8_t> MakeUntiledFile(const SamplePicture& picture, bool lineHeaders,
                                          std::uint8_t orientation = 4);

}  // namespace qztest

#endif
