#include "RowConversion.h"

#include <cstring>

namespace ingrconvert {

BilevelGreys ClassifyBilevelPalette(const DibImage& image) {
    BilevelGreys greys;
    if (image.BitsPerPixel() != 1 || !image.PaletteIsGrey()) return greys;
    greys.isBilevel = true;
    for (unsigned i = 0; i < 2; ++i) {
        const std::uint8_t level = image.Palette()[i].red;
        if (level != 0 && level != 255) greys.isBilevel = false;
        greys.indexWhite[i] = level == 255;
    }
    return greys;
}

void BilevelLine(const DibImage& image, std::uint32_t line, const BilevelGreys& greys,
                 bool oneIsWhite, std::uint8_t* out) {
    // Each output bit is a function of one input bit: keep it, invert it, or force it.
    const bool oneFor0 = greys.indexWhite[0] == oneIsWhite;
    const bool oneFor1 = greys.indexWhite[1] == oneIsWhite;
    const std::uint8_t mask0 = oneFor0 ? 0xFF : 0x00;
    const std::uint8_t mask1 = oneFor1 ? 0xFF : 0x00;
    const std::uint8_t* in = image.ImageLine(line);
    const std::size_t bytes = (static_cast<std::size_t>(image.Width()) + 7) / 8;
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>((in[i] & mask1) | (~in[i] & mask0));
    }
}

void GreyLine(const DibImage& image, std::uint32_t line, std::uint8_t* out) {
    const std::uint8_t* in = image.ImageLine(line);
    for (std::uint32_t x = 0; x < image.Width(); ++x) out[x] = image.Palette()[in[x]].red;
}

void IndexLine(const DibImage& image, std::uint32_t line, std::uint8_t* out) {
    std::memcpy(out, image.ImageLine(line), image.Width());
}

void RgbLine(const DibImage& image, std::uint32_t line, std::uint8_t* out) {
    const std::uint8_t* in = image.ImageLine(line);
    for (std::size_t x = 0; x < image.Width(); ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

}  // namespace ingrconvert
