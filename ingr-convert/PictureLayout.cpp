/*
 * Works out from a file's header and colour table how its picture will be stored. LayoutOf chooses
 * the pixel kind first, because the palette and the read flags follow from it, and then asks the
 * library for the size and row length under those same flags. LayoutText names the result from the
 * finished layout, without going back to the file.
 */
#include "PictureLayout.h"

namespace ingrconvert {

namespace {

// The order of the tests matters: three bands give rgb even when there is a colour table. Signed
// 8-bit samples fall through to wide, since a palette index or grey level has to be unsigned.
PixelKind KindOf(const ingr_info& info, bool hasTable) {
    if (info.bands == 3) return PixelKind::rgb;
    if (info.bits_per_sample == 1) return hasTable ? PixelKind::bilevelPalette : PixelKind::bilevel;
    if (info.bits_per_sample == 8 && info.sample_format == INGR_SAMPLE_UNSIGNED) {
        return hasTable ? PixelKind::palette : PixelKind::grey;
    }
    return PixelKind::wide;
}

std::vector<ingr_rgb> PaletteOf(PixelKind kind, const std::vector<ingr_rgb>& table) {
    std::vector<ingr_rgb> palette;
    if (kind == PixelKind::bilevelPalette) {
        // A table of fewer than two entries keeps the plain meaning for what it lacks.
        palette = {ingr_rgb{255, 255, 255}, ingr_rgb{0, 0, 0}};
    } else if (kind == PixelKind::palette) {
        // All 256 entries are present so that any byte value has a colour. A table of 16 fills 0
        // to 15, and 16 to 255 stay black.
        palette.assign(256, ingr_rgb{0, 0, 0});
    }
    // Stops at the shorter of the two: surplus table entries are dropped, and kinds without a
    // palette copy nothing.
    for (std::size_t i = 0; i < palette.size() && i < table.size(); ++i) palette[i] = table[i];
    return palette;
}

}  // namespace

std::optional<PictureLayout> LayoutOf(const LibraryImage& image, bool upright, std::string& error) {
    const ingr_info& info = image.Info();
    PictureLayout layout;
    layout.kind = KindOf(info, !image.ColourTable().empty());
    layout.palette = PaletteOf(layout.kind, image.ColourTable());
    layout.bands = info.bands;
    layout.bitsPerSample = info.bits_per_sample;
    layout.sampleFormat = info.sample_format;
    layout.upright = upright;
    const bool bilevel =
        layout.kind == PixelKind::bilevel || layout.kind == PixelKind::bilevelPalette;
    layout.readFlags = bilevel ? INGR_READ_PACKED_BITS : 0u;
    // The upright flag is added for this query only. readFlags stays without it, so a reader has
    // to take the orientation from the upright field.
    const unsigned flags = layout.readFlags | (upright ? INGR_READ_UPRIGHT : 0u);
    if (ingr_get_layout(image.Handle(), flags, &layout.width, &layout.height, nullptr, nullptr,
                        &layout.rowBytes) != INGR_OK ||
        layout.rowBytes == 0) {
        // Names the header's size, because the layout's own may not have been filled in when the
        // call fails.
        error = "the library cannot lay out rows of " + std::to_string(info.width) + " x " +
                std::to_string(info.height) + " pixels on this machine";
        return std::nullopt;
    }
    return layout;
}

std::string LayoutText(const PictureLayout& layout) {
    switch (layout.kind) {
        case PixelKind::bilevel:
            return "1-bit";
        case PixelKind::bilevelPalette:
            return "1-bit palette";
        case PixelKind::grey:
            return "8-bit grey";
        case PixelKind::palette:
            return "8-bit palette";
        case PixelKind::rgb:
            return "24-bit RGB";
        case PixelKind::wide:
            break;
    }
    // Only the wide kind gets here, so signed 8-bit samples read as "8-bit signed".
    const char* format = layout.sampleFormat == INGR_SAMPLE_FLOAT    ? "float"
                         : layout.sampleFormat == INGR_SAMPLE_SIGNED ? "signed"
                                                                     : "unsigned";
    return std::to_string(layout.bitsPerSample) + "-bit " + format;
}

}  // namespace ingrconvert
