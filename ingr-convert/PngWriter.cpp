/*
 * Encodes a DibImage as a PNG, line by line from the top. WritePng chooses a PNG layout from the
 * bit depth and palette, prepares ImageLines in the form that layout needs, and runs WriteImage
 * under a setjmp. An error inside libpng, or a failed sink write, jumps back there with its text
 * left in PngOutput.
 */
#include "PngWriter.h"

#include <png.h>

#include <csetjmp>

#include "PngSink.h"
#include "RowConversion.h"

namespace ingrconvert {

namespace {

enum class PngLayout { bilevelGrey, bilevelPalette, grey, palette, rgb };

PngLayout ChooseLayout(const DibImage& image, const BilevelGreys& greys) {
    if (image.BitsPerPixel() == 1)
        return greys.isBilevel ? PngLayout::bilevelGrey : PngLayout::bilevelPalette;
    if (image.BitsPerPixel() == 8)
        return image.PaletteIsGrey() ? PngLayout::grey : PngLayout::palette;
    // Every depth other than 1 and 8 ends here.
    return PngLayout::rgb;
}

LineForm FormOf(PngLayout layout) {
    switch (layout) {
        case PngLayout::bilevelGrey:
            return LineForm::bilevel;  // 1 is white in a grey PNG
        case PngLayout::grey:
            return LineForm::grey;
        case PngLayout::rgb:
            return LineForm::rgb;
        case PngLayout::bilevelPalette:
        case PngLayout::palette:
            break;
    }
    // Both palette layouts store indices, so their lines need no conversion of values.
    return LineForm::stored;
}

// Everything between setjmp and the end of the write; it owns nothing, so a longjmp out of
// libpng leaves nothing behind.
void WriteImage(png_structp png, png_infop info, const DibImage& image, PngLayout layout,
                Resolution resolution, ImageLines& lines) {
    const bool bilevel = layout == PngLayout::bilevelGrey || layout == PngLayout::bilevelPalette;
    const int colourType = layout == PngLayout::rgb ? PNG_COLOR_TYPE_RGB
                           : layout == PngLayout::palette || layout == PngLayout::bilevelPalette
                               ? PNG_COLOR_TYPE_PALETTE
                               : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, image.Width(), image.Height(), bilevel ? 1 : 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        const std::size_t entries = image.Palette().size();
        for (std::size_t i = 0; i < entries; ++i) {
            palette[i] = png_color{image.Palette()[i].red, image.Palette()[i].green,
                                   image.Palette()[i].blue};
        }
        // libpng copies the entries, so the local array may go; the palette must be set before
        // png_write_info, which writes it out.
        png_set_PLTE(png, info, palette, static_cast<int>(entries));
    }
    // With either resolution zero or negative no pHYs is written, which also keeps negative values
    // away from PixelsPerMetre's unsigned arithmetic.
    if (resolution.x > 0 && resolution.y > 0) {
        png_set_pHYs(png, info, PixelsPerMetre(resolution.x), PixelsPerMetre(resolution.y),
                     PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (std::uint32_t line = 0; line < image.Height(); ++line) {
        png_write_row(png, lines.Line(line));
    }
    png_write_end(png, info);
}

}  // namespace

// Adding 127, half of 254, makes the integer division round to nearest: 300 dpi gives 3000127 /
// 254 = 11811. The product is 64 bits wide because 32 bits would overflow above 429496 dpi. The
// argument must not be negative.
std::uint32_t PixelsPerMetre(std::int32_t dotsPerInch) {
    // One inch is 0.0254 m: pixels per metre = dpi * 10000 / 254.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(dotsPerInch) * 10000 + 127) /
                                      254);
}

bool WritePng(const DibImage& image, Resolution resolution, OutputSink& sink, std::string& error) {
    // PNG sizes run from 1 to 2^31 - 1; checking here gives a message with the actual size in
    // place of libpng's own error.
    if (image.Width() == 0 || image.Height() == 0 || image.Width() > PNG_UINT_31_MAX ||
        image.Height() > PNG_UINT_31_MAX) {
        error = "an image of " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels cannot be stored as PNG";
        return false;
    }
    const PngLayout layout = ChooseLayout(image, ClassifyBilevelPalette(image));
    // Made before libpng's structures, so that a failed allocation leaves nothing to free.
    ImageLines lines(image, FormOf(layout), true);
    PngOutput output;
    output.sink = &sink;

    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!CreatePngWriter(output, png, info)) {
        error = "libpng: out of memory";
        return false;
    }
    // Set after setjmp, so it is volatile: an ordinary local changed there has no defined value
    // once a longjmp comes back.
    volatile bool written = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        WriteImage(png, info, image, layout, resolution, lines);
        written = true;
    }
    // Runs after success and after a jump alike, since both paths meet here; output is still
    // alive, so its text can be copied afterwards.
    png_destroy_write_struct(&png, &info);
    if (!written) error = output.error;
    return written;
}

}  // namespace ingrconvert
