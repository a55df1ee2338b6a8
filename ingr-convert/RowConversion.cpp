#include "RowConversion.h"

namespace ingrconvert {

namespace {

// True when the palette maps each index to the grey level of the same value: the block's
// bytes are then the grey levels themselves.
bool GreyLevelsAreIndices(const DibImage& image) {
    const std::vector<RgbColour>& palette = image.Palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (static_cast<std::size_t>(palette[i].red) != i) return false;
    }
    return true;
}

}  // namespace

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

ImageLines::ImageLines(const DibImage& image, LineForm form, bool oneIsWhite)
    : image_(image), form_(form) {
    const std::size_t width = image.Width();
    std::size_t bufferBytes = 0;
    if (form == LineForm::bilevel) {
        // Each output bit is a function of one input bit: keep it, turn it over, or force
        // it. When every bit is kept, the stored line is the bilevel line.
        const BilevelGreys greys = ClassifyBilevelPalette(image);
        const bool oneFor0 = greys.indexWhite[0] == oneIsWhite;
        const bool oneFor1 = greys.indexWhite[1] == oneIsWhite;
        keepMask_ = oneFor1 ? 0xFF : 0x00;
        invertMask_ = oneFor0 ? 0xFF : 0x00;
        if (oneFor1 && !oneFor0) form_ = LineForm::stored;
        bufferBytes = (width + 7) / 8;
    } else if (form == LineForm::grey) {
        if (GreyLevelsAreIndices(image)) form_ = LineForm::stored;
        bufferBytes = width;
    } else if (form == LineForm::rgb) {
        bufferBytes = 3 * width;  // no larger than the block's own line
    }
    if (form_ != LineForm::stored) buffer_.resize(bufferBytes);
}

const std::uint8_t* ImageLines::Line(std::uint32_t line) {
    const std::uint8_t* in = image_.ImageLine(line);
    std::uint8_t* out = buffer_.data();
    switch (form_) {
        case LineForm::stored:
            return in;
        case LineForm::bilevel:
            for (std::size_t i = 0; i < buffer_.size(); ++i) {
                out[i] = static_cast<std::uint8_t>((in[i] & keepMask_) | (~in[i] & invertMask_));
            }
            break;
        case LineForm::grey:
            for (std::size_t x = 0; x < buffer_.size(); ++x) out[x] = image_.Palette()[in[x]].red;
            break;
        case LineForm::rgb:
            for (std::size_t x = 0; x < image_.Width(); ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
            break;
    }
    return out;
}

}  // namespace ingrconvert
