/*
 * Checks a packed bitmap block once, in Parse, and then serves rows and pixels from it without
 * copying them. Parse works forwards through the header, the palette and the row area, and each
 * size test relies on the one before it. The accessors do no range checks of their own: they
 * depend on Parse having succeeded, on coordinates inside the picture and on the caller's block
 * still being alive. Only the palette is copied into the object.
 */
#include "DibImage.h"

namespace ingrconvert {

namespace {

constexpr std::size_t infoHeaderSize = 40;

// Assembled byte by byte, so `p` needs no alignment and the host's byte order does not matter. The
// casts keep a high top byte from being shifted into the sign bit of an int.
std::uint32_t LE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t LE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::optional<DibImage> DibImage::Parse(std::span<const std::uint8_t> block, std::string& error) {
    if (block.size() < infoHeaderSize) {
        error = "the image block is too short for a bitmap header";
        return std::nullopt;
    }
    const std::uint8_t* h = block.data();
    const std::uint32_t headerSize = LE32(h);
    const auto width = static_cast<std::int32_t>(LE32(h + 4));
    const auto height = static_cast<std::int32_t>(LE32(h + 8));
    const std::uint16_t planes = LE16(h + 12);
    const std::uint16_t bitCount = LE16(h + 14);
    const std::uint32_t compression = LE32(h + 16);
    const std::uint32_t coloursUsed = LE32(h + 32);
    if (headerSize != infoHeaderSize || planes != 1 || compression != 0) {
        error = "the image block is not an uncompressed bitmap with a 40-byte header";
        return std::nullopt;
    }
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) {
        error = "the image block has " + std::to_string(bitCount) +
                " bits per pixel; this tool writes 1, 8 and 24";
        return std::nullopt;
    }
    // INT32_MIN is refused because the height is negated below, and its negation does not fit in
    // 32 bits.
    if (width < 0 || height == INT32_MIN) {
        error = "the image block has impossible dimensions";
        return std::nullopt;
    }

    DibImage image;
    image.width_ = static_cast<std::uint32_t>(width);
    image.topDown_ = height < 0;
    image.height_ = static_cast<std::uint32_t>(height < 0 ? -height : height);
    image.bitsPerPixel_ = bitCount;
    const std::size_t fullPalette = bitCount == 24 ? 0 : (std::size_t{1} << bitCount);
    // biClrUsed 0 means the full palette for the depth; a 24-bit block may carry entries
    // that no pixel uses, which are skipped.
    const std::size_t storedEntries = coloursUsed != 0 ? coloursUsed : fullPalette;
    if (fullPalette != 0 && storedEntries > fullPalette) {
        error = "the image block's palette is longer than its depth allows";
        return std::nullopt;
    }
    // Dividing the space left, rather than multiplying the entry count, keeps a huge count from
    // overflowing. The first size test ensures that the subtraction cannot wrap.
    if (storedEntries > (block.size() - infoHeaderSize) / 4) {
        error = "the image block ends inside its palette";
        return std::nullopt;
    }
    image.pixelOffset_ = infoHeaderSize + 4 * storedEntries;
    // Always the full size for the depth, so every index a 1-bit or 8-bit pixel can hold finds an
    // entry, even if the block stores fewer.
    image.palette_.resize(fullPalette);
    for (std::size_t i = 0; i < fullPalette && i < storedEntries; ++i) {
        const std::uint8_t* entry = h + infoHeaderSize + 4 * i;
        image.palette_[i] = RgbColour{entry[2], entry[1], entry[0]};
    }
    // Rounds the row's bits up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, giving 8
    // units or 32 bytes.
    image.rowStride_ = static_cast<std::size_t>(
        ((static_cast<std::uint64_t>(image.width_) * bitCount + 31) / 32) * 4);
    const std::size_t available = block.size() - image.pixelOffset_;
    // A width of 0 gives a stride of 0, which must not reach the division.
    if (image.rowStride_ != 0 && image.height_ > available / image.rowStride_) {
        error = "the image block is shorter than its rows";
        return std::nullopt;
    }
    image.pixels_ = h + image.pixelOffset_;
    return image;
}

// An empty palette counts as grey, so a 24-bit image answers true whatever its pixels hold.
bool DibImage::PaletteIsGrey() const {
    for (const RgbColour& c : palette_) {
        if (c.red != c.green || c.red != c.blue) return false;
    }
    return true;
}

const std::uint8_t* DibImage::ImageLine(std::uint32_t line) const {
    const std::size_t row = topDown_ ? line : height_ - 1 - static_cast<std::size_t>(line);
    return pixels_ + row * rowStride_;
}

unsigned DibImage::PixelIndex(std::uint32_t x, std::uint32_t line) const {
    const std::uint8_t* row = ImageLine(line);
    // Pixel 10 is in byte 1, shifted right by 5.
    if (bitsPerPixel_ == 1) return (unsigned{row[x / 8]} >> (7u - x % 8u)) & 1u;
    return row[x];
}

RgbColour DibImage::PixelColour(std::uint32_t x, std::uint32_t line) const {
    if (bitsPerPixel_ == 24) {
        const std::uint8_t* pixel = ImageLine(line) + 3 * static_cast<std::size_t>(x);
        return RgbColour{pixel[2], pixel[1], pixel[0]};
    }
    return palette_[PixelIndex(x, line)];
}

}  // namespace ingrconvert
