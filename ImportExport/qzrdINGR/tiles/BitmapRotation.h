// Quarter turns of a packed bitmap (a BITMAPINFOHEADER, its palette and bottom-up pixel
// rows, each padded to a multiple of 4 bytes) into a new movable global block, and the
// location of the pixel area of such a bitmap.
#ifndef QZ_TILES_BITMAP_ROTATION_H
#define QZ_TILES_BITMAP_ROTATION_H

#include <cstdint>

#include "GlobalBlock.h"

namespace qz {

// Bytes of header and palette of the packed bitmap whose header starts at `dib`: biSize
// plus 4 bytes per palette entry. The entries are the low 16 bits of biClrUsed when it is
// not 0, otherwise 2, 16 or 256 for 1, 4 or 8 bits per pixel and none for any other bit
// count. Reads biSize, biBitCount and biClrUsed only.
std::uint64_t PackedDibHeaderAndPaletteSize(const std::uint8_t* dib);

// The first byte of the pixel area of the locked packed bitmap whose header starts at
// `dib`. The caller makes sure the header and palette lie inside the block.
std::uint8_t* PackedDibBits(std::uint8_t* dib);
const std::uint8_t* PackedDibBits(const std::uint8_t* dib);

// A copy of the bitmap in `source` turned by a quarter turn, in a new unlocked movable block
// that belongs to the caller; `source` is only read, and comes back unlocked and still the
// caller's. `angle` 90 turns the picture counterclockwise, 270 clockwise; a W x H bitmap
// becomes H x W, with the same header (but for width, height and biSizeImage) and palette.
// 1, 4, 8, 24 and 32 bits per pixel are turned. Null, with nothing left allocated, for a
// null source, any other angle (0 and 180 included), a source that is not an uncompressed
// bottom-up bitmap with a 40-byte header and one of those bit counts, a source block too
// small for the bitmap its header describes, a rotated block that would not fit in 32 bits,
// and whenever memory cannot be obtained.
HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle);
// The same with the blocks of a read: the source is one of them, and so is the new block.
HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle, GlobalBlocks& blocks);

}  // namespace qz

#endif
