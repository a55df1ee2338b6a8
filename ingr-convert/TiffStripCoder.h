// TIFF strips coded on several threads. TIFF codes every strip apart from the others, so the
// Group 4 or Deflate bytes of a strip are the same whichever TIFF codes them: each strip is
// coded by libtiff in a small TIFF of its own in memory, holding the strip's rows alone, and
// its coded bytes go into the output with TIFFWriteRawStrip, in the order the strips were
// handed in. A few strips per thread are gathered, coded at once and written before more are
// taken, so memory stays a few strips per thread whatever the size of the picture.
#ifndef INGR_CONVERT_TIFF_STRIP_CODER_H
#define INGR_CONVERT_TIFF_STRIP_CODER_H

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureLayout.h"

namespace ingrconvert {

class TiffStripCoder {
public:
    // `output` is open for writing with the picture's fields set; it must outlive the coder.
    // `stripBytes` is the most bytes of one strip's rows.
    TiffStripCoder(TIFF* output, const PictureLayout& layout, std::size_t stripBytes,
                   unsigned threads);

    // Takes a copy of strip `strip`: `rowCount` rows from `rows`, `stride` bytes apart
    // (negative: the rows go up in memory). False, with Error() set, when coding or writing
    // the strips gathered so far failed.
    bool Add(std::uint32_t strip, std::uint32_t rowCount, const std::uint8_t* rows,
             std::ptrdiff_t stride);
    // Codes and writes what is gathered. False, with Error() set, on failure.
    bool Finish();
    const std::string& Error() const { return error_; }

private:
    struct Strip {
        std::uint32_t index = 0;
        std::uint32_t rowCount = 0;
        std::vector<std::uint8_t> rows;
        std::vector<std::uint8_t> coded;
        std::string error;
    };

    TIFF* output_;
    const PictureLayout& layout_;
    unsigned threads_;
    std::vector<Strip> strips_;  // room for the strips gathered at once
    std::size_t gathered_ = 0;
    std::string error_;
};

}  // namespace ingrconvert

#endif
