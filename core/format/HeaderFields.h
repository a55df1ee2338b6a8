// Where the fields of an Intergraph raster header lie: byte offsets within header block 1
// (at offset 0 of the file) and block 2 (at headerBlockSize), the field sizes where a field
// is more than one word, and the layout of the colour table entries and application packets
// that follow block 2. Every value is little-endian. The one table that every reader and
// writer of a header takes its positions from.
#ifndef QZ_INGR_HEADER_FIELDS_H
#define QZ_INGR_HEADER_FIELDS_H

#include <cstddef>
#include <cstdint>

namespace qz {

constexpr std::size_t headerBlockSize = 512;

// Block 1.
namespace headerBlock1 {
constexpr std::size_t headerType = 0;     // u16, 0x0908
constexpr std::size_t wordsToFollow = 2;  // i16: the header is 2 * words + 4 bytes
constexpr std::size_t dataTypeCode = 4;   // u16
constexpr std::size_t matrix = 56;        // 16 doubles, row by row
constexpr std::size_t matrixEntries = 16;
constexpr std::size_t matrixEntryBytes = 8;
constexpr std::size_t pixelsPerLine = 184;        // u32
constexpr std::size_t numberOfLines = 188;        // u32
constexpr std::size_t deviceResolution = 192;     // i16
constexpr std::size_t scanlineOrientation = 194;  // u8
constexpr std::size_t scannableFlag = 195;        // u8: 1 when every line has a line header
constexpr std::size_t minimum = 492;              // in the sample type, at the front of 8 bytes
constexpr std::size_t maximum = 500;
constexpr std::size_t sampleValueBytes = 8;
constexpr std::size_t version = 511;  // u8
}  // namespace headerBlock1

// Block 2.
namespace headerBlock2 {
constexpr std::size_t colorTableType = 20;           // u16: 0 none, 1 IGDS, 2 Environ-V
constexpr std::size_t colourEntries = 24;            // u32
constexpr std::size_t applicationPacketOffset = 28;  // u32, from the start of the file
constexpr std::size_t applicationPacketLength = 32;  // u32
}  // namespace headerBlock2

// The colour table lies behind block 2.
constexpr std::size_t colourTableOffset = 2 * headerBlockSize;
constexpr std::uint16_t colourTableIgds = 1;
constexpr std::uint16_t colourTableEnvironV = 2;
// An Environ-V entry: u16 slot, then u16 red, green and blue, the 8-bit intensity in the
// high byte of each.
constexpr std::size_t environVEntryBytes = 8;
constexpr std::size_t environVRed = 2;
constexpr std::size_t environVGreen = 4;
constexpr std::size_t environVBlue = 6;
// An IGDS table: 256 entries of red, green and blue bytes, without a count of its own.
constexpr std::size_t igdsEntryBytes = 3;
constexpr std::uint32_t igdsEntries = 256;

// An application packet: u16 application type, u16 sub type, u32 bytes remaining behind
// these 8. The JPEG one (type 2, sub type 12) then holds a u16 version and the u16 quality.
namespace applicationPacket {
constexpr std::size_t type = 0;
constexpr std::size_t subType = 2;
constexpr std::size_t remainingBytes = 4;
constexpr std::size_t headerBytes = 8;
constexpr std::uint16_t jpegType = 2;
constexpr std::uint16_t jpegSubType = 12;
constexpr std::size_t jpegVersion = 8;
constexpr std::size_t jpegQuality = 10;
}  // namespace applicationPacket

}  // namespace qz

#endif
