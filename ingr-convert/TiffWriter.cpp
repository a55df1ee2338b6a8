#include "TiffWriter.h"

#include <cstring>

#include "RowConversion.h"
#include "TiffMemoryStream.h"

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

std::optional<std::vector<std::uint8_t>> EncodeTiff(const DibImage& image, Resolution resolution,
                                                    std::string& error) {
    if (image.Width() == 0 || image.Height() == 0) {
        error = "an image of " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels cannot be stored as TIFF";
        return std::nullopt;
    }
    const BilevelGreys greys = ClassifyBilevelPalette(image);
    const TiffLayout layout = ChooseLayout(image, greys);
    TiffMemoryStream stream;
    TIFF* tiff = stream.Open("w");
    if (tiff == nullptr) {
        error = stream.Error();
        return std::nullopt;
    }
    WriteFields(tiff, image, layout, resolution);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(image.Width()));
    for (std::uint32_t line = 0; line < image.Height(); ++line) {
        switch (layout) {
            case TiffLayout::whiteIsZero:
            case TiffLayout::blackIsZero:
                // The stored bit is 1 for black under WhiteIsZero, for white under BlackIsZero.
                BilevelLine(image, line, greys, layout == TiffLayout::blackIsZero, row.data());
                break;
            case TiffLayout::bilevelPalette:
                std::memcpy(row.data(), image.ImageLine(line), (image.Width() + 7) / 8);
                break;
            case TiffLayout::grey:
                GreyLine(image, line, row.data());
                break;
            case TiffLayout::palette:
                IndexLine(image, line, row.data());
                break;
            case TiffLayout::rgb:
                RgbLine(image, line, row.data());
                break;
        }
        if (TIFFWriteScanline(tiff, row.data(), line, 0) < 0) break;
    }
    if (!stream.Close()) {
        error = stream.Error();
        return std::nullopt;
    }
    return stream.TakeContents();
}

}  // namespace ingrconvert
