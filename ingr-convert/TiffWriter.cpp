#include "TiffWriter.h"

#include "RowConversion.h"
#include "TiffStream.h"

namespace ingrconvert {

namespace {

enum class TiffLayout { whiteIsZero, blackIsZero, bilevelPalette, grey, palette, rgb };

TiffLayout ChooseLayout(const DibImage& image, const BilevelGreys& greys) {
    if (image.BitsPerPixel() == 1) {
        if (!greys.isBilevel) return TiffLayout::bilevelPalette;
        return greys.indexWhite[0] ? TiffLayout::whiteIsZero : TiffLayout::blackIsZero;
    }
    if (image.BitsPerPixel() == 8)
        return image.PaletteIsGrey() ? TiffLayout::grey : TiffLayout::palette;
    return TiffLayout::rgb;
}

LineForm FormOf(TiffLayout layout) {
    switch (layout) {
        case TiffLayout::whiteIsZero:
        case TiffLayout::blackIsZero:
            return LineForm::bilevel;
        case TiffLayout::grey:
            return LineForm::grey;
        case TiffLayout::rgb:
            return LineForm::rgb;
        case TiffLayout::bilevelPalette:
        case TiffLayout::palette:
            break;
    }
    return LineForm::stored;
}

// libtiff gathers the compressed data of a strip in a buffer that it sizes by default to
// the whole uncompressed strip, which for a Group 4 image in one strip is as large as the
// picture; a buffer of this size, written out whenever it fills, is enough.
constexpr tmsize_t compressedBufferBytes = tmsize_t{1} << 20;

void SetColourMap(TIFF* tiff, const DibImage& image) {
    std::vector<std::uint16_t> red, green, blue;
    for (const RgbColour& c : image.Palette()) {
        // 8-bit levels spread over the 16-bit range: 255 becomes 65535.
        red.push_back(static_cast<std::uint16_t>(c.red * 257));
        green.push_back(static_cast<std::uint16_t>(c.green * 257));
        blue.push_back(static_cast<std::uint16_t>(c.blue * 257));
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

void WriteFields(TIFF* tiff, const DibImage& image, TiffLayout layout, Resolution resolution) {
    const bool bilevel = image.BitsPerPixel() == 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.Width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.Height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout == TiffLayout::rgb ? 3 : 1);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    switch (layout) {
        case TiffLayout::whiteIsZero:
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            break;
        case TiffLayout::blackIsZero:
        case TiffLayout::grey:
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            break;
        case TiffLayout::bilevelPalette:
        case TiffLayout::palette:
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            SetColourMap(tiff, image);
            break;
        case TiffLayout::rgb:
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            break;
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    // A Group 4 image in one strip, as fax readers expect; others in strips of about 8 KB.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 bilevel ? image.Height() : TIFFDefaultStripSize(tiff, 0));
    if (resolution.x > 0 && resolution.y > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(resolution.x));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(resolution.y));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

}  // namespace

bool WriteTiff(const DibImage& image, Resolution resolution, OutputSink& sink, std::string& error) {
    if (image.Width() == 0 || image.Height() == 0) {
        error = "an image of " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels cannot be stored as TIFF";
        return false;
    }
    const TiffLayout layout = ChooseLayout(image, ClassifyBilevelPalette(image));
    // The stored bit is 1 for black under WhiteIsZero, for white under BlackIsZero.
    ImageLines lines(image, FormOf(layout), layout == TiffLayout::blackIsZero);
    TiffStream stream(sink);
    TIFF* tiff = stream.Open("w");
    if (tiff == nullptr) {
        error = stream.Error();
        return false;
    }
    WriteFields(tiff, image, layout, resolution);
    if (TIFFWriteBufferSetup(tiff, nullptr, compressedBufferBytes) != 0) {
        for (std::uint32_t line = 0; line < image.Height(); ++line) {
            // libtiff takes a writable line because some codecs and predictors change it in
            // place; Group 4 and Deflate without a predictor, as written here, only read it.
            auto* bytes = const_cast<std::uint8_t*>(lines.Line(line));
            if (TIFFWriteScanline(tiff, bytes, line, 0) < 0) break;
        }
    }
    if (!stream.Close()) {
        error = stream.Error();
        return false;
    }
    return true;
}

}  // namespace ingrconvert
