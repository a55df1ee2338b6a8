// A picture whose stored lines are its columns (orientations 0 to 3, read upright), turned
// a band of columns at a time: a run of stored lines, read at once, is turned by the core's
// transpose kernels into the band's part of every row of the upright picture, all rows
// from the top. The bands come in the order their stored lines lie in the file, so the file
// is decoded once, forwards; a writer that can place a band's parts in its rows (BMP, whose
// rows have a fixed size, or a spool of such rows) writes the picture in that one pass.
// Working memory is the run and the band, together about `bandBytes` whatever the picture's
// size, and a few columns wide at the least.
#ifndef INGR_CONVERT_COLUMN_BANDS_H
#define INGR_CONVERT_COLUMN_BANDS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "RowSource.h"

namespace ingrconvert {

struct ColumnBand {
    std::uint32_t firstColumn = 0;  // the band's leftmost column of the upright picture
    std::uint32_t columnCount = 0;
    std::size_t rowOffset = 0;      // of firstColumn in an upright row (a whole byte)
    std::uint8_t* rows = nullptr;   // the band's part of the top row; the taker may change it
    std::size_t stride = 0;         // to the part of the next row down
    std::size_t partBytes = 0;      // of each row's part (the band at the right: up to the
                                    // row's end, the bytes past its last pixel 0)
};

using ColumnBandTaker = std::function<bool(const ColumnBand&)>;

// True when all `bytes` bytes from `part` are 0.
bool IsBlank(const std::uint8_t* part, std::size_t bytes);

// Whether ReadColumnBands turns pictures of this layout (1, 8, 16 or 24 bits a pixel).
bool TurnsColumnsOf(const PictureLayout& layout);

// Calls `take` for every band until all are handed out or it returns false. An upright row
// is `outputRowBytes` bytes (at least the layout's row), the bytes after its pixels 0.
// False, with `error` set, when a read fails or memory is short; damage is no failure.
bool ReadColumnBands(RowSource& source, const StoredColumns& columns, std::size_t outputRowBytes,
                     std::size_t bandBytes, const ColumnBandTaker& take, std::string& error);

}  // namespace ingrconvert

#endif
