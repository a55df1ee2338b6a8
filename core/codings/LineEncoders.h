// The coding of one stored line of every untiled data type but Group 4 (g4/G4Encoder.h),
// the reverse of the line decoders (LineDecoder.h), from lines in their layout: bilevel
// packed 8 pixels per byte, the first in the most significant bit; multi-byte samples in
// the machine's order; colour interleaved red, green, blue.
//
// - Type 9: u16 runs that alternate, off (0) first, an odd number of them, so that a line
//   begins and ends with an off run (either may be 0 long). A run longer than a word holds
//   is split by runs of length 0 of the other value.
// - Type 10: (value, count) u16 pairs, counts adding up to the width.
// - Types 27 (one plane after the other, red first) and 29: count byte 1..127 = that many
//   literal bytes follow; 128..255 = the next byte 256 - c times. No run crosses a line.
// - Types 2 to 6 and 28: the samples, little-endian.
#ifndef QZ_INGR_LINE_ENCODERS_H
#define QZ_INGR_LINE_ENCODERS_H

#include <cstddef>
#include <cstdint>

#include "core/platform/Memory.h"

namespace qz {

// The coded bytes are appended to a vector of working memory: the writer's allocator serves
// them. Each function throws std::bad_alloc when the vector cannot grow.

// Appends the type 9 runs of a packed bilevel line.
void EncodeBilevelRuns(const std::uint8_t* packedLine, std::uint32_t width, WorkBytes& out);

// Appends the type 10 pairs of a line of 8-bit samples.
void EncodeValueRuns(const std::uint8_t* line, std::uint32_t width, WorkBytes& out);

// Appends the byte runs of `width` bytes `step` bytes apart (3 for a plane of colour).
void EncodeByteRuns(const std::uint8_t* plane, std::size_t step, std::uint32_t width,
                    WorkBytes& out);

// Appends `bytes` bytes of samples of `sampleBytes` bytes each, in little-endian order.
void EncodeLittleEndian(const std::uint8_t* line, std::size_t bytes, std::size_t sampleBytes,
                        WorkBytes& out);

// Appends the line of `dataTypeCode` (2 to 6, 9, 10, 27, 28 or 29).
void EncodeLine(std::uint16_t dataTypeCode, const std::uint8_t* line, std::uint32_t width,
                WorkBytes& out);

// The line header in front of coded line `lineIndex` (from 0) of `dataBytes` bytes: the
// words 0x5900, W = the data words + 2, the line number from 1, and 0. A line of an odd
// length is followed by one padding byte (PadLineData). False when W does not fit a word.
bool PutLineHeader(std::size_t dataBytes, std::uint32_t lineIndex, std::uint8_t* header);
void PadLineData(WorkBytes& out, std::size_t dataBytes);

}  // namespace qz

#endif
