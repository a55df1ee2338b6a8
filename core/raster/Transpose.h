// Transposes of rectangles of pixels between two buffers: each column of the source becomes
// a row of the target. Rows are plain memory, any stride apart; pixels are 1 or 4 bits
// (packed from the most significant bit: pixel x of a 1-bit row is the bit 0x80 >> (x % 8)
// of byte x / 8, of a 4-bit row the high nibble of byte x / 2 when x is even, the low one
// when odd) or 1, 2, 3, 4 or 8 whole bytes moved together in their order. A quarter turn
// is a transpose with one of the two axes read backwards.
#ifndef QZ_RASTER_TRANSPOSE_H
#define QZ_RASTER_TRANSPOSE_H

#include <cstddef>
#include <cstdint>

namespace qz {

// One transpose. Memory row m of the source is its row m (a bottom-up bitmap's rows are
// simply read in memory order); target row x is the source's column x, and its pixel k is
// the pixel of that column in source row k:
//   sourceRowsReversed: pixel k comes from source row height - 1 - k instead;
//   targetRowsReversed: source column x goes to target row width - 1 - x instead.
// A quarter turn counterclockwise of an upright picture stored top row first is
// targetRowsReversed; of one stored bottom row first (a packed bitmap), sourceRowsReversed.
struct TransposeJob {
    std::uint32_t bitsPerPixel = 0;        // 1, 4, 8, 16, 24, 32 or 64
    std::uint32_t width = 0;               // pixels of a source row: the number of target rows
    std::uint32_t height = 0;              // source rows: the pixels of a target row
    const std::uint8_t* source = nullptr;  // source row 0
    std::size_t sourceStride = 0;          // bytes from one source row to the next
    std::uint8_t* target = nullptr;        // target row 0
    std::size_t targetStride = 0;
    // Bytes after the pixels of each target row (TransposedRowBytes) written as 0, for the
    // padding of a row up to its stride; 0 leaves everything after the pixels untouched.
    std::size_t targetPadding = 0;
    bool sourceRowsReversed = false;
    bool targetRowsReversed = false;
};

// Whether Transpose moves pixels of this size.
bool TransposesPixelsOf(std::uint32_t bitsPerPixel);

// The bytes of each target row that Transpose writes before its padding: the pixels of
// `height` source rows, whole bytes. The bits of a 1- or 4-bit row after its last pixel, up
// to the end of that byte, are written as 0.
std::size_t TransposedRowBytes(std::uint32_t height, std::uint32_t bitsPerPixel);

// The working memory Transpose needs for pixels of this size (one tile, up to about 400 KiB);
// the caller obtains it, so that its own allocator and failure rules hold.
std::size_t TransposeWorkBytes(std::uint32_t bitsPerPixel);

// The source rows the kernels take in one tile, 8 for a size Transpose does not move: a
// caller that transposes a tall source in bands of rows does best with bands of that many
// rows. At 1 bit, every band but the last must be a multiple of 8 rows, so that each starts
// on a byte of the target rows.
std::uint32_t TransposeTileRows(std::uint32_t bitsPerPixel);

// Transposes `job` with `work` (TransposeWorkBytes bytes) as working memory. The caller
// makes sure that every row lies in its buffer, that source and target do not overlap and
// that the pixel size is one Transpose moves. Reads only the pixels of the source (nothing
// after a row's last pixel but the rest of its last byte); writes only the pixel bytes and
// padding of each target row, each exactly once. A source without rows or without columns
// writes nothing.
void Transpose(const TransposeJob& job, std::uint8_t* work);

}  // namespace qz

#endif
