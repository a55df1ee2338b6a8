// A view of the packed bitmap block that the module hands back: a 40-byte
// BITMAPINFOHEADER, the palette (RGBQUAD: blue, green, red, reserved), and the pixel rows,
// each padded to a multiple of 4 bytes and stored bottom row first (top row first when the
// height is negative). 1-bit rows hold the leftmost pixel in the most significant bit;
// 24-bit pixels are stored blue, green, red. Every size is checked against the block before
// a row is handed out.
#ifndef INGR_CONVERT_DIB_IMAGE_H
#define INGR_CONVERT_DIB_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ingrconvert {

struct RgbColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const RgbColour&) const = default;
};

class DibImage {
public:
    // Nothing, with `error` saying why, when the block is not an uncompressed bitmap of 1,
    // 8 or 24 bits per pixel that fits the block. The block must outlive the view.
    static std::optional<DibImage> Parse(std::span<const std::uint8_t> block, std::string& error);

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    unsigned BitsPerPixel() const { return bitsPerPixel_; }
    std::size_t RowStride() const { return rowStride_; }
    // Offset of the pixel rows from the start of the block.
    std::size_t PixelOffset() const { return pixelOffset_; }
    // 2 or 256 entries for 1 and 8 bits (entries the block does not hold are black), none
    // for 24 bits.
    const std::vector<RgbColour>& Palette() const { return palette_; }
    // True when every palette entry is a grey (red = green = blue).
    bool PaletteIsGrey() const;

    // The bytes of image line `line`, 0 being the top line of the picture.
    const std::uint8_t* ImageLine(std::uint32_t line) const;
    // From one image line to the next one down: negative for a bitmap stored bottom first.
    std::ptrdiff_t LineStep() const {
        const auto stride = static_cast<std::ptrdiff_t>(rowStride_);
        return topDown_ ? stride : -stride;
    }
    // The palette index of a pixel (1 and 8 bits) and its colour (every depth).
    unsigned PixelIndex(std::uint32_t x, std::uint32_t line) const;
    RgbColour PixelColour(std::uint32_t x, std::uint32_t line) const;

private:
    DibImage() = default;
    const std::uint8_t* pixels_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool topDown_ = false;
    unsigned bitsPerPixel_ = 0;
    std::size_t rowStride_ = 0;
    std::size_t pixelOffset_ = 0;
    std::vector<RgbColour> palette_;
};

}  // namespace ingrconvert

#endif
