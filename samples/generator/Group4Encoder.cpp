/*
 * Codes a bilevel picture by having libtiff write it as a one-strip TIFF in memory, then lifts the
 * strip's raw bytes out as the result. The same packed rows serve as the encoder's input and as
 * the reference that the decoded lines are compared with. Failures end the program through Fail,
 * so a code that is returned has been decoded and compared first.
 */
#include "Group4Encoder.h"

#include <cstdio>
#include <cstdlib>

#include "TiffMemoryStream.h"

namespace qzsamples {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "qz_make_samples: Group 4 coding: %s %s\n", what, detail.c_str());
    std::exit(1);
}

// Rows of the picture packed 1 bit per pixel, leftmost pixel in the top bit, 1 = black.
Bytes PackRows(const BilevelPicture& picture, std::uint32_t width, std::uint32_t height) {
    const std::size_t stride = (width + 7u) / 8u;
    Bytes rows(stride * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (picture(x, y)) {
                // Column 10 lands in byte 1 as 0x80 >> 2 = 0x20. Unused bits at the end of a row
                // stay 0, and the comparison in EncodeGroup4 includes them.
                rows[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
    }
    return rows;
}

void SetBilevelFields(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // a 1 bit is black
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    // One strip holds all the lines, so strip 0 is the complete code.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
}

}  // namespace

Bytes EncodeGroup4(const BilevelPicture& picture, std::uint32_t width, std::uint32_t height) {
    const Bytes rows = PackRows(picture, width, height);
    const std::size_t stride = (width + 7u) / 8u;

    ingrconvert::TiffMemoryStream written;
    TIFF* tiff = written.Open("w");
    if (tiff == nullptr) Fail("cannot start a TIFF:", written.Error());
    SetBilevelFields(tiff, width, height);
    Bytes line(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride, line.begin());
        if (TIFFWriteScanline(tiff, line.data(), y, 0) < 0) Fail("write:", written.Error());
    }
    // Closing writes out the pending strip and the directory, so it has to come before Contents()
    // is taken.
    if (!written.Close()) Fail("write:", written.Error());

    // The strip's bytes as they lie in the file are the code itself.
    ingrconvert::TiffMemoryStream reread(written.Contents());
    tiff = reread.Open("r");
    if (tiff == nullptr) Fail("cannot read back:", reread.Error());
    const tmsize_t codeSize = TIFFRawStripSize(tiff, 0);
    // A negative size would become a huge vector length once cast, so it is clamped to 0.
    Bytes code(static_cast<std::size_t>(codeSize > 0 ? codeSize : 0));
    if (TIFFReadRawStrip(tiff, 0, code.data(), codeSize) != codeSize) {
        Fail("cannot read the strip:", reread.Error());
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0 ||
            !std::equal(line.begin(), line.end(),
                        rows.begin() + static_cast<std::ptrdiff_t>(y * stride))) {
            Fail("the code does not decode to the picture at line", std::to_string(y));
        }
    }
    reread.Close();
    return code;
}

}  // namespace qzsamples
