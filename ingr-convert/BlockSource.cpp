/*
 * Describes a bitmap block as rows of a picture and hands them out in bands. The constructor
 * settles the layout and the line form once, from the bit depth and the palette; ReadBands then
 * relies on both for each band. Lines that need no conversion go to the taker straight from the
 * image, the others through one buffer that is refilled for each band.
 */
#include "BlockSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace ingrconvert {

namespace {

std::vector<ingr_rgb> PaletteOf(const DibImage& image) {
    std::vector<ingr_rgb> palette;
    for (const RgbColour& c : image.Palette()) palette.push_back(ingr_rgb{c.red, c.green, c.blue});
    return palette;
}

}  // namespace

BlockSource::BlockSource(std::span<const std::uint8_t> block, const DibImage& image)
    : block_(block), image_(image) {
    PictureLayout& layout = layout_;
    layout.width = image.Width();
    layout.height = image.Height();
    const std::size_t width = image.Width();
    if (image.BitsPerPixel() == 1) {
        layout.bitsPerSample = 1;
        // Rounds up to whole bytes: 10 pixels take 2.
        layout.rowBytes = (width + 7) / 8;
        const BilevelGreys greys = ClassifyBilevelPalette(image);
        if (greys.isBilevel) {
            // 1 is white when the first entry is black, else black (the block's own bits
            // for white and black); a palette of one grey gives lines of 0, that grey.
            layout.kind = PixelKind::bilevel;
            layout.oneIsWhite = !greys.indexWhite[0];
            form_ = LineForm::bilevel;
        } else {
            // form_ keeps its default, stored, here and for the 8-bit palette below: the samples
            // stay indices, and the colours travel in the layout.
            layout.kind = PixelKind::bilevelPalette;
            layout.palette = PaletteOf(image);
        }
    } else if (image.BitsPerPixel() == 8) {
        layout.rowBytes = width;
        if (image.PaletteIsGrey()) {
            layout.kind = PixelKind::grey;
            form_ = LineForm::grey;
        } else {
            layout.kind = PixelKind::palette;
            layout.palette = PaletteOf(image);
        }
    } else {
        layout.kind = PixelKind::rgb;
        layout.bands = 3;
        layout.rowBytes = 3 * width;
        form_ = LineForm::rgb;
    }
}

bool BlockSource::ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) {
    const std::uint32_t height = layout_.height;
    // At least 1, since a step of 0 would never end the loop below.
    const std::uint32_t rows = std::max<std::uint32_t>(1, plan.rowsPerBand);
    std::optional<ImageLines> lines;
    std::vector<std::uint8_t> band;
    // The optional lets the lines be constructed inside the try and still outlive it.
    try {
        lines.emplace(image_, form_, layout_.oneIsWhite);
        if (!lines->InPlace()) band.resize(std::size_t{std::min(rows, height)} * layout_.rowBytes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for a band of " + std::to_string(layout_.rowBytes) + "-byte rows";
        return false;
    }
    // Top first, which serves every order.
    for (std::uint32_t top = 0; top < height; top += rows) {
        // The last band may be shorter: 40 rows by 16 give 16, 16 and 8.
        const std::uint32_t count = std::min(rows, height - top);
        if (lines->InPlace()) {
            if (!take(RowBand{top, count, image_.ImageLine(top), image_.LineStep()})) break;
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::memcpy(band.data() + std::size_t{i} * layout_.rowBytes, lines->Line(top + i),
                        layout_.rowBytes);
        }
        // These rows are valid only during the call, as the next band overwrites them.
        const RowBand made{top, count, band.data(), static_cast<std::ptrdiff_t>(layout_.rowBytes)};
        if (!take(made)) break;
    }
    // Also true when the taker stopped early, so a taker must record its own failure.
    return true;
}

}  // namespace ingrconvert
