#include "PackedDib.h"

#include <cstring>

#include "core/util/ByteOrder.h"
#include "core/util/CheckedSize.h"

namespace qz {

namespace {

std::uint32_t PaletteEntries(DibPalette palette) {
    switch (palette) {
        case DibPalette::none:
            return 0;
        case DibPalette::whiteBlack:
            return 2;
        default:
            return 256;
    }
}

void WriteBitmapInfoHeader(std::uint8_t* header, std::uint32_t width, std::uint32_t lines,
                           std::uint16_t bitCount, std::uint32_t imageBytes) {
    StoreLE32(header + dibOffsetSize, bitmapInfoHeaderSize);
    StoreLE32(header + dibOffsetWidth, width);
    StoreLE32(header + dibOffsetHeight, lines);
    StoreLE16(header + dibOffsetPlanes, 1);
    StoreLE16(header + dibOffsetBitCount, bitCount);
    StoreLE32(header + dibOffsetCompression, dibCompressionNone);
    StoreLE32(header + dibOffsetSizeImage, imageBytes);
    // biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant stay 0: the resolution
    // goes back through the read's results, and the palette size follows from biBitCount.
}

void WritePalette(std::uint8_t* palette, DibPalette kind) {
    // RGBQUAD: blue, green, red, reserved. The block is zero-filled, so only non-zero
    // bytes are written.
    auto setGrey = [palette](std::uint32_t entry, std::uint8_t value) {
        std::memset(palette + 4 * entry, value, 3);
    };
    switch (kind) {
        case DibPalette::none:
        case DibPalette::allZero:
            break;
        case DibPalette::whiteBlack:
            setGrey(0, 255);
            break;
        case DibPalette::greyRamp:
            for (std::uint32_t i = 0; i < 256; ++i) setGrey(i, static_cast<std::uint8_t>(i));
            break;
        case DibPalette::blackThenWhite255:
            setGrey(255, 255);
            break;
    }
}

}  // namespace

std::uint64_t ReadWorkingMemoryLimit(std::uint32_t imageBytes, std::uint64_t fileBytes) {
    // A fixed allowance for the small buffers (the entry table's first chunk, the lists'
    // first entries), three bitmaps' worth of rows, and 130 bytes per file byte.
    constexpr std::uint64_t fixedAllowance = 256 * 1024;
    constexpr std::uint64_t perImageByte = 3;
    constexpr std::uint64_t perFileByte = 130;
    // Files of more than 2^50 bytes do not exist; the sum is held below 2^64 all the same.
    const std::uint64_t fileShare =
        fileBytes < (std::uint64_t{1} << 50) ? fileBytes * perFileByte : (std::uint64_t{1} << 57);
    return fixedAllowance + perImageByte * imageBytes + fileShare;
}

std::optional<PackedDibLayout> ComputePackedDibLayout(std::uint32_t width, std::uint32_t lines,
                                                      PackedDibShape shape) {
    const CheckedSize rowBits = CheckedSize(width) * shape.bitCount + 31;
    if (!rowBits.IsValid()) return std::nullopt;
    PackedDibLayout layout{};
    layout.rowStride = rowBits.Value() / 32 * 4;
    layout.paletteEntries = PaletteEntries(shape.palette);
    layout.pixelOffset = bitmapInfoHeaderSize + 4 * layout.paletteEntries;
    const CheckedSize imageBytes = CheckedSize(layout.rowStride) * lines;
    const CheckedSize blockSize = imageBytes + layout.pixelOffset;
    if (!blockSize.IsValid()) return std::nullopt;
    layout.imageBytes = imageBytes.Value();
    layout.blockSize = blockSize.Value();
    return layout;
}

QzStatus CreatePackedDib(std::uint32_t width, std::uint32_t lines, PackedDibShape shape,
                         OwnedGlobalBlock& block, PackedDibPixels& pixels) {
    block.Reset();
    const std::optional<PackedDibLayout> layout = ComputePackedDibLayout(width, lines, shape);
    // A bitmap whose size does not fit in 32 bits is memory that cannot be obtained.
    if (!layout) return E_OUTOFMEMORY;
    // A large block that the reader overwrites whole is not zero-filled first: on a heap
    // that hands back memory it had before, the fill would write every byte twice.
    const UINT flags = shape.pixelsLeftUnset ? GMEM_MOVEABLE : GMEM_MOVEABLE | GMEM_ZEROINIT;
    if (!block.Allocate(flags, layout->blockSize)) return E_OUTOFMEMORY;
    std::uint8_t* address = block.Lock();
    if (address == nullptr) {
        block.Reset();
        return E_OUTOFMEMORY;
    }
    // Header and palette rely on zero bytes for the fields and entries they leave alone.
    if (shape.pixelsLeftUnset) std::memset(address, 0, layout->pixelOffset);
    WriteBitmapInfoHeader(address, width, lines, shape.bitCount, layout->imageBytes);
    WritePalette(address + bitmapInfoHeaderSize, shape.palette);
    std::uint8_t* rows = address + layout->pixelOffset;
    if (shape.initialPixelByte != 0 && !shape.pixelsLeftUnset)
        std::memset(rows, shape.initialPixelByte, layout->imageBytes);
    pixels = PackedDibPixels{rows, layout->rowStride, layout->imageBytes};
    return S_OK;
}

}  // namespace qz
