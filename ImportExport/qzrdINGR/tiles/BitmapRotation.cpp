// Quarter turns of packed bitmaps. The rows of a packed bitmap are stored bottom-up and
// padded to a multiple of 4 bytes; a W x H source becomes an H x W bitmap whose memory row n
// is one source column read along the source rows:
//   angle 90:  new row n is source column n, its pixel k from source memory row H - 1 - k;
//   angle 270: new row n is source column W - 1 - n, its pixel k from source memory row k.
// Shown upright, 90 is a quarter turn counterclockwise and 270 one clockwise.
//
// Each new row is gathered pixel by pixel from its column, stepping one source row at a
// time, into a scratch row, and moved into place with one copy of the whole row. The new
// block starts as large as the source block, gets its final size in one resize after the
// header checks, and every byte of its pixel area is written once.
#include "BitmapRotation.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include "ByteOrder.h"
#include "CheckedSize.h"
#include "PackedDib.h"

namespace qz {

namespace {

// Gathers `count` pixels of source column `column` into `out`, pixel k from the source row
// that starts at byte `at` + k * `step` of `rows`. One function per bit count keeps the
// per-pixel work free of any test of the bit count. Offsets are integers, not pointers, so
// stepping past the first or the last row after the final pixel forms no invalid pointer.
using GatherColumn = void (*)(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                              std::uint32_t column, std::uint32_t count, std::uint8_t* out);

// 1 bit: pixel x is bit 0x80 >> (x % 8) of byte x / 8. Eight pixels make one new byte; the
// bits of the last byte after the last pixel are 0.
void GatherColumn1(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                   std::uint32_t column, std::uint32_t count, std::uint8_t* out) {
    at += static_cast<std::ptrdiff_t>(column / 8);
    const unsigned shift = 7 - column % 8;
    std::uint32_t k = 0;
    for (; count - k >= 8; k += 8) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            byte = (byte << 1) | ((rows[at] >> shift) & 1u);
            at += step;
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (k < count) {
        const std::uint32_t left = count - k;
        unsigned byte = 0;
        for (std::uint32_t bit = 0; bit < left; ++bit) {
            byte = (byte << 1) | ((rows[at] >> shift) & 1u);
            at += step;
        }
        *out = static_cast<std::uint8_t>(byte << (8 - left));
    }
}

// 4 bits: pixel x is the high nibble of byte x / 2 when x is even, the low one when odd.
// An odd count leaves the low nibble of the last byte 0.
void GatherColumn4(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                   std::uint32_t column, std::uint32_t count, std::uint8_t* out) {
    at += static_cast<std::ptrdiff_t>(column / 2);
    const unsigned shift = column % 2 == 0 ? 4 : 0;
    std::uint32_t k = 0;
    for (; count - k >= 2; k += 2) {
        const unsigned high = (rows[at] >> shift) & 0x0Fu;
        at += step;
        const unsigned low = (rows[at] >> shift) & 0x0Fu;
        at += step;
        *out++ = static_cast<std::uint8_t>((high << 4) | low);
    }
    if (k < count) *out = static_cast<std::uint8_t>(((rows[at] >> shift) & 0x0Fu) << 4);
}

void GatherColumn8(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                   std::uint32_t column, std::uint32_t count, std::uint8_t* out) {
    at += static_cast<std::ptrdiff_t>(column);
    for (std::uint32_t k = 0; k < count; ++k) {
        out[k] = rows[at];
        at += step;
    }
}

// 24 bits: three bytes per pixel, moved together in their order.
void GatherColumn24(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                    std::uint32_t column, std::uint32_t count, std::uint8_t* out) {
    at += 3 * static_cast<std::ptrdiff_t>(column);
    for (std::uint32_t k = 0; k < count; ++k) {
        out[0] = rows[at];
        out[1] = rows[at + 1];
        out[2] = rows[at + 2];
        out += 3;
        at += step;
    }
}

// 32 bits: four bytes per pixel, moved together in their order.
void GatherColumn32(const std::uint8_t* rows, std::ptrdiff_t at, std::ptrdiff_t step,
                    std::uint32_t column, std::uint32_t count, std::uint8_t* out) {
    at += 4 * static_cast<std::ptrdiff_t>(column);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::memcpy(out, rows + at, 4);
        out += 4;
        at += step;
    }
}

GatherColumn GatherFor(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
            return GatherColumn1;
        case 4:
            return GatherColumn4;
        case 8:
            return GatherColumn8;
        case 24:
            return GatherColumn24;
        case 32:
            return GatherColumn32;
        default:
            return nullptr;  // no pixel layout of ours: such bitmaps are not turned
    }
}

// Bytes of one bottom-up row of `pixels` pixels: ((pixels * bitCount + 31) / 32) * 4.
std::optional<std::size_t> RowStride(std::uint32_t pixels, std::uint16_t bitCount) {
    const CheckedSize rowBits = CheckedSize(pixels) * bitCount + 31;
    if (!rowBits.IsValid()) return std::nullopt;
    return rowBits.Value() / 32 * 4;
}

struct RotationLayout {
    GatherColumn gather;
    std::uint32_t width;   // W of the source
    std::uint32_t height;  // H of the source
    std::size_t headerAndPalette;
    std::size_t sourceStride;
    std::size_t newStride;
    std::size_t newRowPixelBytes;  // bytes of a new row that hold pixels; the rest is padding
    std::uint32_t newImageBytes;
    std::uint32_t newBlockSize;
};

// The layout of the turn of the bitmap at `dib` in a block of `blockSize` bytes, or nothing
// when the bitmap is not one that is turned.
std::optional<RotationLayout> AcceptSource(const std::uint8_t* dib, std::size_t blockSize) {
    if (blockSize < bitmapInfoHeaderSize) return std::nullopt;
    if (LoadLE32(dib + dibOffsetSize) != bitmapInfoHeaderSize) return std::nullopt;
    if (LoadLE32(dib + dibOffsetCompression) != dibCompressionNone) return std::nullopt;
    const auto width = static_cast<std::int32_t>(LoadLE32(dib + dibOffsetWidth));
    const auto height = static_cast<std::int32_t>(LoadLE32(dib + dibOffsetHeight));
    // A negative height is a top-down bitmap, and a negative width no bitmap at all: both
    // are refused rather than turned with the rows in the wrong order.
    if (width < 0 || height < 0) return std::nullopt;
    const std::uint16_t bitCount = LoadLE16(dib + dibOffsetBitCount);
    RotationLayout layout{};
    layout.gather = GatherFor(bitCount);
    if (layout.gather == nullptr) return std::nullopt;
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);
    layout.headerAndPalette = static_cast<std::size_t>(PackedDibHeaderAndPaletteSize(dib));

    const std::optional<std::size_t> sourceStride = RowStride(layout.width, bitCount);
    const std::optional<std::size_t> newStride = RowStride(layout.height, bitCount);
    if (!sourceStride || !newStride) return std::nullopt;
    layout.sourceStride = *sourceStride;
    layout.newStride = *newStride;
    // Every pixel read must lie in the source block.
    const CheckedSize sourceBytes =
        CheckedSize(layout.headerAndPalette) + CheckedSize(layout.sourceStride) * layout.height;
    if (!sourceBytes.IsValid() || sourceBytes.Value() > blockSize) return std::nullopt;
    // The rotated block is a 32-bit size like every bitmap of ours.
    const CheckedSize newImageBytes = CheckedSize(layout.newStride) * layout.width;
    const CheckedSize newBlockSize = newImageBytes + layout.headerAndPalette;
    if (!newBlockSize.IsValid()) return std::nullopt;
    layout.newImageBytes = newImageBytes.Value();
    layout.newBlockSize = newBlockSize.Value();
    layout.newRowPixelBytes = (static_cast<std::size_t>(layout.height) * bitCount + 7) / 8;
    return layout;
}

// Holds one lock on a block that stays its owner's.
class BlockLock {
public:
    explicit BlockLock(HGLOBAL block) : block_(block), address_(LockGlobalBlock(block)) {}
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    ~BlockLock() {
        if (address_ != nullptr) UnlockGlobalBlock(block_);
    }
    std::uint8_t* Address() const { return address_; }

private:
    HGLOBAL block_;
    std::uint8_t* address_;
};

// A movable block of 0 bytes cannot be locked, so a block of no bytes is asked for as one.
std::size_t AtLeastOneByte(std::size_t bytes) {
    return bytes != 0 ? bytes : 1;
}

void BuildRotatedRows(const RotationLayout& layout, std::int32_t angle,
                      const std::uint8_t* sourceRows, std::uint8_t* scratchRow,
                      std::uint8_t* newRows) {
    const auto sourceStride = static_cast<std::ptrdiff_t>(layout.sourceStride);
    // Angle 90 walks each column from the top memory row down, 270 from row 0 up.
    const bool fromTop = angle == 90;
    const std::ptrdiff_t firstRow =
        fromTop && layout.height != 0
            ? static_cast<std::ptrdiff_t>(layout.height - 1) * sourceStride
            : 0;
    const std::ptrdiff_t step = fromTop ? -sourceStride : sourceStride;
    if (layout.width == 0) return;  // no rotated row; the scratch row is a single byte
    // The gathers never write the padding after a row's last pixel: it is cleared once.
    std::memset(scratchRow + layout.newRowPixelBytes, 0,
                layout.newStride - layout.newRowPixelBytes);
    for (std::uint32_t n = 0; n < layout.width; ++n) {
        const std::uint32_t column = fromTop ? n : layout.width - 1 - n;
        layout.gather(sourceRows, firstRow, step, column, layout.height, scratchRow);
        std::memcpy(newRows + static_cast<std::size_t>(n) * layout.newStride, scratchRow,
                    layout.newStride);
    }
}

}  // namespace

std::uint64_t PackedDibHeaderAndPaletteSize(const std::uint8_t* dib) {
    const std::uint32_t clrUsed = LoadLE32(dib + dibOffsetClrUsed);
    std::uint32_t entries;
    if (clrUsed != 0) {
        entries = clrUsed & 0xFFFFu;
    } else {
        switch (LoadLE16(dib + dibOffsetBitCount)) {
            case 1:
                entries = 2;
                break;
            case 4:
                entries = 16;
                break;
            case 8:
                entries = 256;
                break;
            default:
                entries = 0;
                break;
        }
    }
    return std::uint64_t{LoadLE32(dib + dibOffsetSize)} + 4 * std::uint64_t{entries};
}

std::uint8_t* PackedDibBits(std::uint8_t* dib) {
    return dib + PackedDibHeaderAndPaletteSize(dib);
}

const std::uint8_t* PackedDibBits(const std::uint8_t* dib) {
    return dib + PackedDibHeaderAndPaletteSize(dib);
}

HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle) {
    if (source == nullptr) return nullptr;
    if (angle != 90 && angle != 270) return nullptr;

    // The new block starts as large as the source and is brought to its size once the
    // source has been checked. Every early return below unlocks and frees what it holds.
    const std::size_t sourceSize = GlobalBlockSize(source);
    OwnedGlobalBlock rotated;
    if (!rotated.Allocate(GMEM_MOVEABLE, AtLeastOneByte(sourceSize))) return nullptr;
    const BlockLock sourceLock(source);
    const std::uint8_t* sourceDib = sourceLock.Address();
    if (sourceDib == nullptr) return nullptr;
    std::uint8_t* newDib = rotated.Lock();
    if (newDib == nullptr) return nullptr;

    const std::optional<RotationLayout> layout = AcceptSource(sourceDib, sourceSize);
    if (!layout) return nullptr;

    // Header and palette as they are, but for the turned dimensions.
    std::memcpy(newDib, sourceDib, layout->headerAndPalette);
    StoreLE32(newDib + dibOffsetWidth, layout->height);
    StoreLE32(newDib + dibOffsetHeight, layout->width);
    StoreLE32(newDib + dibOffsetSizeImage, layout->newImageBytes);

    // A source without columns gives no rotated row, so its scratch row is never used.
    const std::size_t scratchBytes = layout->width == 0 ? 1 : AtLeastOneByte(layout->newStride);
    OwnedGlobalBlock scratch;
    if (!scratch.Allocate(GMEM_MOVEABLE, scratchBytes)) return nullptr;
    std::uint8_t* scratchRow = scratch.Lock();
    if (scratchRow == nullptr) return nullptr;

    // A locked block is not resized: unlock, resize (the block may move and the handle
    // that comes back replaces the old one), lock again.
    rotated.Unlock();
    const HGLOBAL resized = ResizeGlobalBlock(rotated.Get(), layout->newBlockSize, GMEM_MOVEABLE);
    if (resized == nullptr) return nullptr;  // the old handle is still valid and freed
    static_cast<void>(rotated.Release());
    rotated = OwnedGlobalBlock(resized);
    newDib = rotated.Lock();
    if (newDib == nullptr) return nullptr;

    BuildRotatedRows(*layout, angle, PackedDibBits(sourceDib), scratchRow, PackedDibBits(newDib));
    return rotated.Release();  // unlocked; the scratch row is freed and the source unlocked
}

}  // namespace qz
