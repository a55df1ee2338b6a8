// The picture of a file handed to a writer a band of rows at a time, in the order of the
// output (top row first when upright), with working memory of one band:
//
// - Stored order, upright files stored top first (orientation 4) and files of an unknown
//   orientation (above 7, read as stored): stored rows read on from where the last read
//   ended. Rows stored right to left (orientations 5 and 7) are turned round as they are
//   read, and otherwise go as 4 and 6.
// - Upright files stored bottom first (orientation 6): the bands are aligned to the output's
//   bands (multiples of `rowsPerBand` from the top), each one a run of stored rows delivered
//   last row first. When any order of bands will do (TIFF strips), the stored rows are still
//   read forwards, so the last band comes first; when the bands must come top first (PNG),
//   they are read backwards, and a read further back restarts the decode where the data
//   allows (from the start for Group 4): such bands are made large, up to `backwardBytes`,
//   so that few restarts are paid.
// - Turned orientations (0 to 3, never seen in real files): the stored lines are columns;
//   the picture is made in passes of up to 32 MiB of output rows, each reading every stored
//   line (in pieces of up to 8 MiB) and keeping the samples of its rows, so that memory is
//   bounded whatever the size; every pass after the first decodes the file again. The
//   writers of files take a faster way where they can: TIFF tiles, BMP bands of columns
//   (ColumnBands.h), PNG through a spool (SpooledColumns.h); these passes serve a PNG
//   written with no folder for a spool, and pixels the turn does not move.
#ifndef INGR_CONVERT_ROW_BANDS_H
#define INGR_CONVERT_ROW_BANDS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "LibraryImage.h"
#include "PictureLayout.h"
#include "RowSource.h"

namespace ingrconvert {

// Calls `take` for every band until all rows are handed out or it returns false. False,
// with `error` set, when a read fails or memory is short; damage is no failure (see
// LibraryImage::Damage).
bool ReadRowBands(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                  const std::function<bool(const RowBand&)>& take, std::string& error);

}  // namespace ingrconvert

#endif
