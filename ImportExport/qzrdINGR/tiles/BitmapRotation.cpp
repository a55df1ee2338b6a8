// Quarter turns of packed bitmaps. The rows of a packed bitmap are stored bottom-up and
// padded to a multiple of 4 bytes; a W x H source becomes an H x W bitmap whose memory row n
// is one source column read along the source rows:
//   angle 90:  new row n is source column n, its pixel k from source memory row H - 1 - k;
//   angle 270: new row n is source column W - 1 - n, its pixel k from source memory row k.
// Shown upright, 90 is a quarter turn counterclockwise and 270 one clockwise.
//
// A turn is a transpose with one axis read backwards, and the core's transpose kernels do
// the pixel work (core/raster/Transpose.h), writing each new row once, its padding as 0.
// This file holds what is the bitmap's: the header checks, the header and palette of the
// new bitmap, and its global blocks. The new block starts as large as the source block,
// gets its final size in one resize after the header checks, and every byte of its pixel
// area is written once. A source without rows or without columns gives a header and no
// pixel work.
#include "BitmapRotation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/raster/Transpose.h"
#include "core/util/ByteOrder.h"
#include "core/util/CheckedSize.h"
#include "PackedDib.h"

namespace qz {

namespace {

// The bit counts of the pixel layouts that a packed bitmap of ours may have; a bitmap of any
// other count is not turned.
bool TurnsBitCount(std::uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Bytes of one bottom-up row of `pixels` pixels: ((pixels * bitCount + 31) / 32) * 4.
std::optional<std::size_t> RowStride(std::uint32_t pixels, std::uint16_t bitCount) {
    const CheckedSize rowBits = CheckedSize(pixels) * bitCount + 31;
    if (!rowBits.IsValid()) return std::nullopt;
    return rowBits.Value() / 32 * 4;
}

struct RotationLayout {
    std::uint16_t bitCount;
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
    if (!TurnsBitCount(bitCount)) return std::nullopt;  // no pixel layout of ours
    layout.bitCount = bitCount;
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
    BlockLock(GlobalBlocks& blocks, HGLOBAL block)
        : blocks_(blocks), block_(block), address_(blocks.Lock(block)) {}
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    ~BlockLock() {
        if (address_ != nullptr) blocks_.Unlock(block_);
    }
    std::uint8_t* Address() const { return address_; }

private:
    GlobalBlocks& blocks_;
    HGLOBAL block_;
    std::uint8_t* address_;
};

// A movable block of 0 bytes cannot be locked, so a block of no bytes is asked for as one.
std::size_t AtLeastOneByte(std::size_t bytes) {
    return bytes != 0 ? bytes : 1;
}

void BuildRotatedRows(const RotationLayout& layout, std::int32_t angle,
                      const std::uint8_t* sourceRows, std::uint8_t* work, std::uint8_t* newRows) {
    TransposeJob job;
    job.bitsPerPixel = layout.bitCount;
    job.width = layout.width;
    job.height = layout.height;
    job.source = sourceRows;
    job.sourceStride = layout.sourceStride;
    job.target = newRows;
    job.targetStride = layout.newStride;
    job.targetPadding = layout.newStride - layout.newRowPixelBytes;
    // 90 reads each column from the top memory row down, 270 fills the new rows from the
    // last one back.
    job.sourceRowsReversed = angle == 90;
    job.targetRowsReversed = angle != 90;
    Transpose(job, work);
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
    return RotatePackedDib(source, angle, SystemGlobalBlocks());
}

HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle, GlobalBlocks& blocks) {
    if (source == nullptr) return nullptr;
    if (angle != 90 && angle != 270) return nullptr;

    // The new block starts as large as the source and is brought to its size once the
    // source has been checked. Every early return below unlocks and frees what it holds.
    const std::size_t sourceSize = blocks.Size(source);
    OwnedGlobalBlock rotated(blocks);
    if (!rotated.Allocate(GMEM_MOVEABLE, AtLeastOneByte(sourceSize))) return nullptr;
    const BlockLock sourceLock(blocks, source);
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

    // The turn's working memory, the tile being turned, is a movable block like the new one,
    // held until the turn is done. A source without rows or columns needs none, and gets a
    // single byte so that every source passes through the same steps.
    const bool hasPixels = layout->width != 0 && layout->height != 0;
    OwnedGlobalBlock work(blocks);
    if (!work.Allocate(GMEM_MOVEABLE,
                       AtLeastOneByte(hasPixels ? TransposeWorkBytes(layout->bitCount) : 0))) {
        return nullptr;
    }
    std::uint8_t* workBytes = work.Lock();
    if (workBytes == nullptr) return nullptr;

    // A locked block is not resized: unlock, resize (the block may move and the handle
    // that comes back replaces the old one), lock again.
    rotated.Unlock();
    const HGLOBAL resized = blocks.Resize(rotated.Get(), layout->newBlockSize, GMEM_MOVEABLE);
    if (resized == nullptr) return nullptr;  // the old handle is still valid and freed
    static_cast<void>(rotated.Release());
    rotated = OwnedGlobalBlock(blocks, resized);
    newDib = rotated.Lock();
    if (newDib == nullptr) return nullptr;

    BuildRotatedRows(*layout, angle, PackedDibBits(sourceDib), workBytes, PackedDibBits(newDib));
    return rotated.Release();  // unlocked; the working memory is freed and the source unlocked
}

}  // namespace qz
