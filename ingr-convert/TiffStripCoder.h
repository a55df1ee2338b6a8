// TIFF strips coded on several threads. TIFF codes every strip apart from the others, so the
// Group 4 or Deflate bytes of a strip are the same whichever coder makes them: a Group 4
// strip is coded by the core's coder (Group4Strip.h), any other by libtiff in a small TIFF
// of its own in memory, holding the strip's rows alone, and the coded bytes go into the
// output with TIFFWriteRawStrip, in the order the strips were handed in. A few strips per thread are gathered, coded at once and written before more are
// taken, so memory stays a few strips per thread whatever the size of the picture. The
// strips gathered are coded and written on a thread of their own while the next ones are
// gathered, so that reading the picture and coding it overlap: two sets of strips at most.
#ifndef INGR_CONVERT_TIFF_STRIP_CODER_H
#define INGR_CONVERT_TIFF_STRIP_CODER_H

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "PictureLayout.h"

namespace ingrconvert {

class TiffStripCoder {
public:
    // `output` is open for writing with the picture's fields set; it must outlive the coder.
    // `stripBytes` is the most bytes of one strip's rows.
    TiffStripCoder(TIFF* output, const PictureLayout& layout, std::size_t stripBytes,
                   unsigned threads);
    ~TiffStripCoder();  // waits for the set being coded
    TiffStripCoder(const TiffStripCoder&) = delete;
    TiffStripCoder& operator=(const TiffStripCoder&) = delete;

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

    struct StripSet {
        std::vector<Strip> strips;  // room for the strips gathered at once
        std::size_t count = 0;      // of them gathered
        std::string error;          // of coding or writing them
    };

    // Codes and writes the strips of `set`; its error says what failed.
    void CodeAndWrite(StripSet& set);
    // Starts coding the set being gathered, once the one before is done, and gathers into
    // the other set. False, with error_ set, when the set before failed.
    bool HandOver();
    bool WaitForCoding();

    TIFF* output_;
    const PictureLayout& layout_;
    unsigned threads_;
    StripSet sets_[2];
    std::size_t gathering_ = 0;  // the set being gathered; the other may be coded
    std::thread coding_;         // coding the other set, while joinable
    std::string error_;
};

}  // namespace ingrconvert

#endif
