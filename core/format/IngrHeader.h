// The header of an Intergraph raster file: 512-byte blocks, little-endian: the fields of
// block 1 that every read takes, and the word of block 2 that names the colour table.
#ifndef QZ_INGR_INGR_HEADER_H
#define QZ_INGR_INGR_HEADER_H

#include <cstddef>
#include <cstdint>

#include "core/format/HeaderFields.h"

namespace qz {

constexpr std::uint16_t ingrHeaderType = 0x0908;

// Data types a read tells apart by name, compared as whole 16-bit words.
enum DataTypeCode : std::uint16_t {
    dataTypeUncompressed8Bit = 2,
    dataTypeBilevelRunLength = 9,
    dataTypeGroup4 = 24,
    dataTypeColourRunLength = 27,
    dataTypeTiled = 65,
};

struct IngrHeader {
    std::uint16_t headerType = 0;
    std::int16_t wordsToFollow = 0;
    std::uint16_t dataTypeCode = 0;
    std::uint32_t pixelsPerLine = 0;
    std::uint32_t numberOfLines = 0;
    std::int16_t deviceResolution = 0;
    std::uint8_t scanlineOrientation = 0;
};

IngrHeader ParseHeaderBlock1(const std::uint8_t (&block)[headerBlockSize]);

// `colorTableType` of header block 2.
std::uint16_t ColorTableType(const std::uint8_t (&block2)[headerBlockSize]);

// True when the header words say this is an Intergraph raster header that fills whole
// 512-byte blocks: the header type 0x0908 and a words-to-follow count whose low byte is
// 0xFE. A count of 0x8000 or more is refused too: it would put the raster data at offset 0
// (the header itself) or at a negative offset, where no data of the file lies.
bool HasReadableHeaderWords(const IngrHeader& header);

// The largest width or line count a header may give: one with the top bit set is damage,
// not an image size, and is refused.
constexpr std::uint32_t headerDimensionLimit = 0x7FFFFFFF;

// Byte offset of the raster data and of a tiled file's tile directory: the length of the
// header, ((wordsToFollow >> 8) + 1) * 512.
std::int32_t DataOffset(std::int16_t wordsToFollow);

// Resolution in dots per inch from `deviceResolution`: a value of 0 or less is the
// resolution itself, a positive value is a pixel size in hundredths of a millimetre
// (1 / (d * 0.000393700787) inches); a result of 0 becomes 200.
std::int32_t ResolutionFromDevice(std::int16_t deviceResolution);

}  // namespace qz

#endif
