// The packed device-independent bitmap that every read hands back: a 40-byte
// BITMAPINFOHEADER, a palette of 2, 256 or 0 RGBQUAD entries, and the pixel rows, bottom row
// first, each padded to a multiple of 4 bytes, in one movable global memory block.
#ifndef QZ_PACKED_DIB_H
#define QZ_PACKED_DIB_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "GlobalBlock.h"
#include "core/format/ReadStatus.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qz {

constexpr std::uint32_t bitmapInfoHeaderSize = 40;

// Byte offsets of the BITMAPINFOHEADER fields that are written or read here.
constexpr std::size_t dibOffsetSize = 0;          // biSize
constexpr std::size_t dibOffsetWidth = 4;         // biWidth
constexpr std::size_t dibOffsetHeight = 8;        // biHeight: positive, rows bottom-up
constexpr std::size_t dibOffsetPlanes = 12;       // biPlanes
constexpr std::size_t dibOffsetBitCount = 14;     // biBitCount
constexpr std::size_t dibOffsetCompression = 16;  // biCompression
constexpr std::size_t dibOffsetSizeImage = 20;    // biSizeImage
constexpr std::size_t dibOffsetClrUsed = 32;      // biClrUsed
constexpr std::uint32_t dibCompressionNone = 0;   // BI_RGB

enum class DibPalette {
    none,               // 24 bits per pixel
    whiteBlack,         // 1 bit: entry 0 white, entry 1 black
    greyRamp,           // 8 bits: entry i is (i, i, i)
    blackThenWhite255,  // 8 bits: entries 0 to 254 black, 255 white
    allZero,            // 8 bits: every entry (0, 0, 0)
};

struct PackedDibShape {
    std::uint16_t bitCount;
    DibPalette palette;
    std::uint8_t initialPixelByte;  // every byte of the pixel area, padding included
    // The pixel area is left as the allocation gives it (initialPixelByte unused): the
    // reader writes every byte of it, padding included, so it is not filled first.
    bool pixelsLeftUnset = false;
};

constexpr PackedDibShape bilevelDibShape{1, DibPalette::whiteBlack, 0};
// For the Group 4 decoder, which paints every row and clears the rows it does not deliver.
constexpr PackedDibShape paintedBilevelDibShape{1, DibPalette::whiteBlack, 0, true};
constexpr PackedDibShape colourDibShape{24, DibPalette::none, 0};
constexpr PackedDibShape greyDibShape{8, DibPalette::greyRamp, 0};
constexpr PackedDibShape runLengthDibShape{8, DibPalette::blackThenWhite255, 255};

struct PackedDibLayout {
    std::uint32_t rowStride;
    std::uint32_t paletteEntries;
    std::uint32_t pixelOffset;  // from the start of the block
    std::uint32_t imageBytes;   // rowStride * lines
    std::uint32_t blockSize;
};

// Empty when the row stride or the block size does not fit in 32 bits.
std::optional<PackedDibLayout> ComputePackedDibLayout(std::uint32_t width, std::uint32_t lines,
                                                      PackedDibShape shape);

// The most working memory (heap buffers, beside the bitmap block and the turned copy of a
// tiled read) that a read may hold at once, for a bitmap of `imageBytes` pixel bytes read
// from a file of `fileBytes` bytes. What each decoder holds, and why it fits:
//   - types 2 and 9: nothing;
//   - type 27: three colour planes of one row, at most one 24-bit bitmap row;
//   - Group 4 (type 24, and one Group 4 tile at a time): lines are painted straight into
//     the bitmap (a tile's through one line buffer of the tile's width); the two
//     changing-element lists, which for type 24 start small and grow only as coded
//     elements arrive: an element costs at least one coded bit, so they stay within 128
//     bytes per byte of the file (two lists of 4-byte entries, grown by doubling), and
//     within the line width;
//   - tiled files: the tile entry table as far as the file holds it (its first 64 KiB
//     chunk, then twice what was read), and an uncompressed tile's bytes, at most the
//     bitmap's.
// Where no row is decoded (an image without lines), no row-sized buffer is obtained.
std::uint64_t ReadWorkingMemoryLimit(std::uint32_t imageBytes, std::uint64_t fileBytes);

// A created bitmap, locked, with its pixel area ready for a decoder.
struct PackedDibPixels {
    std::uint8_t* rows;  // the bottom row; file line k lies at rows + (lines - 1 - k) * stride
    std::uint32_t rowStride;
    std::uint32_t imageBytes;
};

// Allocates and locks the block, writes header and palette and fills the pixel area.
// E_OUTOFMEMORY when the block cannot be obtained or locked (also when its size does not
// fit in 32 bits); `block` then holds nothing.
QzStatus CreatePackedDib(std::uint32_t width, std::uint32_t lines, PackedDibShape shape,
                         OwnedGlobalBlock& block, PackedDibPixels& pixels);

// The same for the read's branches, in the reader's outcomes: ok, or outOfMemory.
inline ReadStatus CreateImageBitmap(std::uint32_t width, std::uint32_t lines, PackedDibShape shape,
                                    OwnedGlobalBlock& block, PackedDibPixels& pixels) {
    return CreatePackedDib(width, lines, shape, block, pixels) == S_OK ? ReadStatus::ok
                                                                       : ReadStatus::outOfMemory;
}

}  // namespace qz

#endif
