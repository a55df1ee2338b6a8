// Quarter turns of packed bitmaps: every bit count against a plain per-pixel reference, the
// header and palette of the turned copy, the refusals, and every allocation step failing.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "CountingMemory.h"
#include "GlobalBlock.h"
#include "ReadHelpers.h"
#include "tiles/BitmapRotation.h"

namespace {

using qztest::Bytes;

struct SourceDib {
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitCount;
    std::uint32_t size = 40;        // biSize
    std::uint32_t compression = 0;  // biCompression
    std::uint32_t clrUsed = 0;      // biClrUsed
};

std::size_t Stride(std::uint32_t pixels, std::uint16_t bitCount) {
    return (static_cast<std::size_t>(pixels) * bitCount + 31) / 32 * 4;
}

std::size_t PaletteBytes(const SourceDib& dib) {
    if (dib.clrUsed != 0) return 4 * (dib.clrUsed & 0xFFFFu);
    switch (dib.bitCount) {
        case 1:
            return 8;
        case 4:
            return 64;
        case 8:
            return 1024;
        default:
            return 0;
    }
}

// Pixel x of a row, as an integer: the bits, nibble, byte or 3 or 4 bytes of the pixel.
std::uint32_t GetPixel(const std::uint8_t* row, std::uint32_t x, std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
            return (std::uint32_t{row[x / 8]} >> (7u - x % 8u)) & 1u;
        case 4:
            return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu;
        case 8:
            return row[x];
        case 24:
            return std::uint32_t{row[3 * x]} | (std::uint32_t{row[3 * x + 1]} << 8) |
                   (std::uint32_t{row[3 * x + 2]} << 16);
        default: {
            std::uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            return value;
        }
    }
}

void SetPixel(std::uint8_t* row, std::uint32_t x, std::uint16_t bitCount, std::uint32_t value) {
    switch (bitCount) {
        case 1:
            if ((value & 1) != 0)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            break;
        case 4:
            row[x / 2] =
                static_cast<std::uint8_t>(x % 2 == 0 ? (row[x / 2] & 0x0F) | ((value & 15) << 4)
                                                     : (row[x / 2] & 0xF0) | (value & 15));
            break;
        case 8:
            row[x] = static_cast<std::uint8_t>(value);
            break;
        case 24:
            for (int i = 0; i < 3; ++i)
                row[3 * x + static_cast<std::uint32_t>(i)] =
                    static_cast<std::uint8_t>(value >> (8 * i));
            break;
        default: {  // whole bytes per pixel (32, and 16 for the refusals); nothing for 2 bits
            const std::size_t bytes = bitCount / 8u;
            std::memcpy(row + bytes * x, &value, bytes);
            break;
        }
    }
}

std::uint32_t PatternValue(std::uint32_t x, std::uint32_t row) {
    return (x * 2654435761u) ^ (row * 40503u + 0x9E37u) ^ ((x + row) << 11);
}

// A bitmap block with a patterned palette and pixels; padding bytes are 0xA5 so that a turn
// that copies padding as pixels shows it.
Bytes MakeSource(const SourceDib& dib) {
    const std::size_t header = dib.size + PaletteBytes(dib);
    const auto width = static_cast<std::uint32_t>(dib.width < 0 ? 0 : dib.width);
    const auto height = static_cast<std::uint32_t>(dib.height < 0 ? -dib.height : dib.height);
    const std::size_t stride = Stride(width, dib.bitCount);
    Bytes block(header + stride * height, 0);
    qztest::PutLE32At(block, 0, dib.size);
    qztest::PutLE32At(block, 4, static_cast<std::uint32_t>(dib.width));
    qztest::PutLE32At(block, 8, static_cast<std::uint32_t>(dib.height));
    qztest::PutLE16At(block, 12, 1);
    qztest::PutLE16At(block, 14, dib.bitCount);
    qztest::PutLE32At(block, 16, dib.compression);
    qztest::PutLE32At(block, 20, static_cast<std::uint32_t>(stride * height));
    qztest::PutLE32At(block, 24, 3780);
    qztest::PutLE32At(block, 28, 2835);
    qztest::PutLE32At(block, 32, dib.clrUsed);
    qztest::PutLE32At(block, 36, 7);
    for (std::size_t i = 40; i < header; ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::uint32_t row = 0; row < height; ++row) {
        std::uint8_t* bytes = block.data() + header + row * stride;
        std::memset(bytes, 0xA5, stride);
        const std::size_t pixelBytes = (static_cast<std::size_t>(width) * dib.bitCount + 7) / 8;
        std::memset(bytes, 0, pixelBytes);
        for (std::uint32_t x = 0; x < width; ++x)
            SetPixel(bytes, x, dib.bitCount, PatternValue(x, row));
    }
    return block;
}

HGLOBAL ToGlobal(const Bytes& bytes) {
    HGLOBAL block = qz::AllocateGlobalBlock(GMEM_MOVEABLE, bytes.size());
    std::uint8_t* address = qz::LockGlobalBlock(block);
    std::memcpy(address, bytes.data(), bytes.size());
    qz::UnlockGlobalBlock(block);
    return block;
}

// The block's bytes, checking on the way that nobody else holds a lock on it.
Bytes FromGlobal(HGLOBAL block) {
    const std::size_t size = qz::GlobalBlockSize(block);
    auto* address = static_cast<const std::uint8_t*>(GlobalLock(block));
    EXPECT_NE(address, nullptr);
    if (address == nullptr) return {};
    Bytes bytes(address, address + size);
    EXPECT_EQ(GlobalUnlock(block), 0) << "the block was left locked";
    return bytes;
}

// Turns `source` and gives the new block's bytes (empty for null); the source must come
// back unchanged and unlocked.
Bytes Turn(const Bytes& source, std::int32_t angle, qztest::CountingMemory* memory = nullptr) {
    HGLOBAL block = ToGlobal(source);
    HGLOBAL turned = memory == nullptr ? qz::RotatePackedDib(block, angle)
                                       : qz::RotatePackedDib(block, angle, memory->Blocks());
    EXPECT_EQ(FromGlobal(block), source) << "the source changed";
    qz::FreeGlobalBlock(block);
    if (turned == nullptr) return {};
    Bytes result = FromGlobal(turned);
    if (memory == nullptr) {
        qz::FreeGlobalBlock(turned);
    } else {
        memory->Blocks().Free(turned);
    }
    return result;
}

// The turn worked out pixel by pixel from the mapping: new memory row n, pixel k, is
// (90) source column n of memory row H - 1 - k, or (270) column W - 1 - n of row k.
void ExpectTurnedCopy(const Bytes& source, const Bytes& turned, std::int32_t angle,
                      const SourceDib& dib) {
    const auto w = static_cast<std::uint32_t>(dib.width);
    const auto h = static_cast<std::uint32_t>(dib.height);
    const std::size_t header = dib.size + PaletteBytes(dib);
    const std::size_t sourceStride = Stride(w, dib.bitCount);
    const std::size_t newStride = Stride(h, dib.bitCount);
    ASSERT_EQ(turned.size(), header + newStride * w);
    const qztest::DibInfo info = qztest::ParseDib(turned);
    EXPECT_EQ(info.width, dib.height);
    EXPECT_EQ(info.height, dib.width);
    EXPECT_EQ(info.sizeImage, newStride * w);
    // Everything else of header and palette as the source had it.
    Bytes expectedHeader(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(header));
    qztest::PutLE32At(expectedHeader, 4, h);
    qztest::PutLE32At(expectedHeader, 8, w);
    qztest::PutLE32At(expectedHeader, 20, static_cast<std::uint32_t>(newStride * w));
    EXPECT_EQ(Bytes(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(header)),
              expectedHeader);

    const std::size_t pixelBytes = (static_cast<std::size_t>(h) * dib.bitCount + 7) / 8;
    for (std::uint32_t n = 0; n < w; ++n) {
        const std::uint8_t* row = turned.data() + header + n * newStride;
        for (std::uint32_t k = 0; k < h; ++k) {
            const std::uint32_t column = angle == 90 ? n : w - 1 - n;
            const std::uint32_t sourceRow = angle == 90 ? h - 1 - k : k;
            const std::uint32_t want =
                GetPixel(source.data() + header + sourceRow * sourceStride, column, dib.bitCount);
            ASSERT_EQ(GetPixel(row, k, dib.bitCount), want) << "new row " << n << ", pixel " << k;
        }
        // Bits after the last pixel, and the padding, are 0.
        if (dib.bitCount == 1 && h % 8 != 0) {
            EXPECT_EQ(row[h / 8] & (0xFF >> (h % 8)), 0) << "new row " << n;
        }
        if (dib.bitCount == 4 && h % 2 != 0) {
            EXPECT_EQ(row[h / 2] & 0x0F, 0) << "new row " << n;
        }
        for (std::size_t b = pixelBytes; b < newStride; ++b) {
            ASSERT_EQ(row[b], 0) << "padding byte " << b << " of new row " << n;
        }
    }
}

// Turns a source of every bit count, for each size and both angles, and checks each turn
// against the pixel mapping.
void ExpectEveryBitCountFollowsTheMapping(
    std::span<const std::pair<std::int32_t, std::int32_t>> sizes,
    Bytes (*makeSource)(const SourceDib&)) {
    for (const std::uint16_t bitCount : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{8},
                                         std::uint16_t{24}, std::uint16_t{32}}) {
        for (const auto& [width, height] : sizes) {
            for (const std::int32_t angle : {90, 270}) {
                SCOPED_TRACE(testing::Message() << bitCount << " bpp, " << width << " x " << height
                                                << ", angle " << angle);
                const SourceDib dib{width, height, bitCount};
                const Bytes source = makeSource(dib);
                const Bytes turned = Turn(source, angle);
                ASSERT_FALSE(turned.empty());
                ExpectTurnedCopy(source, turned, angle, dib);
            }
        }
    }
}

TEST(Rotation, EveryBitCountFollowsTheMappingOnOddSizes) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1}, {3, 2}, {2, 3}, {5, 3}, {7, 9}, {13, 5}, {33, 17}, {9, 40}, {31, 1}, {1, 31},
    };
    ExpectEveryBitCountFollowsTheMapping(sizes, MakeSource);
}

// A source like MakeSource's whose pixel bytes are noise (MakeSource's 1-bit pattern is a
// checkerboard, which a turn that moves pixels by an even distance would keep), and whose
// bits after the last pixel of a row (1 and 4 bits) are set: they are no pixels, and a
// turn that takes them for some must show it.
Bytes NoisySource(const SourceDib& dib) {
    Bytes source = MakeSource(dib);
    const auto w = static_cast<std::uint32_t>(dib.width);
    const std::size_t header = dib.size + PaletteBytes(dib);
    const std::size_t stride = Stride(w, dib.bitCount);
    const std::size_t pixelBytes = (static_cast<std::size_t>(w) * dib.bitCount + 7) / 8;
    const std::uint32_t usedBits = w * dib.bitCount % 8;
    std::uint32_t noise = 0x2545F491u;
    for (std::int32_t row = 0; row < dib.height; ++row) {
        std::uint8_t* bytes = source.data() + header + static_cast<std::size_t>(row) * stride;
        for (std::size_t b = 0; b < pixelBytes; ++b) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            bytes[b] = static_cast<std::uint8_t>(noise >> 24);
        }
        if (usedBits != 0) bytes[pixelBytes - 1] |= static_cast<std::uint8_t>(0xFFu >> usedBits);
    }
    return source;
}

TEST(Rotation, EveryBitCountFollowsTheMappingAcrossBlocksAndTiles) {
    // Around 8 and 16 pixels, sizes that leave a few columns or rows over the blocks and
    // tiles of the turn, whole tiles, and sources wider and taller than one tile.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1},    {7, 9},    {8, 8},    {9, 7},     {16, 16},   {17, 15},   {33, 100},
        {100, 33}, {63, 65},  {0, 9},    {9, 0},     {128, 16},  {136, 24},  {130, 17},
        {300, 45}, {45, 300}, {257, 70}, {512, 256}, {24, 1100}, {150, 530}, {530, 150},
    };
    ExpectEveryBitCountFollowsTheMapping(sizes, NoisySource);
}

TEST(Rotation, SourceOfTheLargestWidthWithoutRowsGivesOnlyAHeader) {
    // 2^31 - 1 columns and no rows: 2^31 - 1 new rows of 0 bytes; and the other way round,
    // no columns: no new rows, however long each would be.
    struct Case {
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case c : {Case{0x7FFFFFFF, 0}, Case{0, 0x7FFFFFFF}}) {
        for (const std::int32_t angle : {90, 270}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", angle " << angle);
            // Header and palette are the whole block: no row of pixels to make.
            Bytes source = MakeSource({0, 0, 1});
            qztest::PutLE32At(source, 4, static_cast<std::uint32_t>(c.width));
            qztest::PutLE32At(source, 8, static_cast<std::uint32_t>(c.height));
            const Bytes turned = Turn(source, angle);
            ASSERT_EQ(turned.size(), 48u);
            const qztest::DibInfo info = qztest::ParseDib(turned);
            EXPECT_EQ(info.width, c.height);
            EXPECT_EQ(info.height, c.width);
            EXPECT_EQ(info.sizeImage, 0u);
        }
    }
}

TEST(Rotation, ThreeByTwoPictureTurnsBothWays) {
    // Top line A B C, bottom line D E F: memory row 0 is the bottom line.
    SourceDib dib{3, 2, 8};
    Bytes source = MakeSource(dib);
    const std::size_t bits = 1064;
    const Bytes bottom{'D', 'E', 'F', 0}, top{'A', 'B', 'C', 0};
    std::copy(bottom.begin(), bottom.end(), source.begin() + bits);
    std::copy(top.begin(), top.end(), source.begin() + bits + 4);
    // Read top line first, left to right: 270 gives D A / E B / F C, 90 gives C F / B E / A D.
    const Bytes clockwise = Turn(source, 270);
    EXPECT_EQ(qztest::DibImageLine(clockwise, 0), (Bytes{'D', 'A', 0, 0}));
    EXPECT_EQ(qztest::DibImageLine(clockwise, 1), (Bytes{'E', 'B', 0, 0}));
    EXPECT_EQ(qztest::DibImageLine(clockwise, 2), (Bytes{'F', 'C', 0, 0}));
    const Bytes counterclockwise = Turn(source, 90);
    EXPECT_EQ(qztest::DibImageLine(counterclockwise, 0), (Bytes{'C', 'F', 0, 0}));
    EXPECT_EQ(qztest::DibImageLine(counterclockwise, 1), (Bytes{'B', 'E', 0, 0}));
    EXPECT_EQ(qztest::DibImageLine(counterclockwise, 2), (Bytes{'A', 'D', 0, 0}));
}

TEST(Rotation, SizesOfTheTurnedBlock) {
    // 1 bit, 33 x 100: the new bitmap is 100 x 33 with rows of 16 bytes.
    const Bytes bilevel = Turn(MakeSource({33, 100, 1}), 90);
    EXPECT_EQ(bilevel.size(), 576u);
    EXPECT_EQ(qztest::ParseDib(bilevel).sizeImage, 528u);
    // 4 bits, 2 x 3: each new row has 3 pixels in 2 bytes and 2 bytes of padding.
    const Bytes nibbles = Turn(MakeSource({2, 3, 4}), 270);
    EXPECT_EQ(nibbles.size(), 40u + 64u + 2u * 4u);
    // A source with no lines gives rows of 0 bytes; one with no columns gives no rows.
    const Bytes noLines = Turn(MakeSource({5, 0, 8}), 90);
    EXPECT_EQ(noLines.size(), 1064u);
    EXPECT_EQ(qztest::ParseDib(noLines).width, 0);
    EXPECT_EQ(qztest::ParseDib(noLines).height, 5);
    const Bytes noColumns = Turn(MakeSource({0, 5, 24}), 270);
    EXPECT_EQ(noColumns.size(), 40u);
    EXPECT_EQ(qztest::ParseDib(noColumns).width, 5);
    EXPECT_EQ(qztest::ParseDib(noColumns).height, 0);
}

TEST(Rotation, PaletteSizeFromTheLowBitsOfClrUsed) {
    // 8 bits with biClrUsed 0x10002: two palette entries, the pixels right after them.
    const SourceDib dib{5, 3, 8, 40, 0, 0x10002};
    const Bytes source = MakeSource(dib);
    ASSERT_EQ(source.size(), 48u + 8u * 3u);
    EXPECT_EQ(qz::PackedDibBits(source.data()), source.data() + 48);
    const Bytes turned = Turn(source, 90);
    ASSERT_FALSE(turned.empty());
    ExpectTurnedCopy(source, turned, 90, dib);
}

TEST(Rotation, PixelAreaOfEveryBitmapTheReadCreates) {
    struct Case {
        std::uint16_t bitCount;
        std::size_t offset;
    };
    for (const Case& c : {Case{1, 48}, Case{8, 1064}, Case{24, 40}, Case{4, 104}, Case{16, 40}}) {
        const Bytes source = MakeSource({4, 2, c.bitCount});
        EXPECT_EQ(qz::PackedDibBits(source.data()) - source.data(),
                  static_cast<std::ptrdiff_t>(c.offset))
            << c.bitCount << " bpp";
    }
}

TEST(Rotation, TwoQuarterTurnsEachWayGiveTheStartingPicture) {
    const Bytes start = MakeSource({37, 21, 1});
    const Bytes back = Turn(Turn(Turn(Turn(start, 90), 90), 270), 270);
    EXPECT_EQ(back.size(), start.size());
    // Padding aside (the source's is 0xA5, a turned copy's 0), the pictures are equal.
    Bytes cleaned = start;
    for (std::size_t row = 0; row < 21; ++row) {
        for (std::size_t b = 5; b < 8; ++b) cleaned[48 + row * 8 + b] = 0;
        cleaned[48 + row * 8 + 4] &= 0xF8;  // 37 pixels: bits after pixel 36
    }
    EXPECT_EQ(back, cleaned);
    // A turn to the left undoes one to the right.
    EXPECT_EQ(Turn(Turn(start, 270), 90), cleaned);
}

TEST(Rotation, RefusalsGiveNullAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        SourceDib dib;
        std::int32_t angle;
    };
    const Case cases[] = {
        {"angle 0", {5, 3, 8}, 0},
        {"angle 180", {5, 3, 8}, 180},
        {"angle 360", {5, 3, 8}, 360},
        {"angle -90", {5, 3, 8}, -90},
        {"header of 108 bytes", {5, 3, 8, 108}, 90},
        {"header of 124 bytes", {5, 3, 8, 124}, 270},
        {"run-length 8 compression", {5, 3, 8, 40, 1}, 90},
        {"run-length 4 compression", {5, 3, 4, 40, 2}, 90},
        {"bit fields", {5, 3, 32, 40, 3}, 270},
        {"16 bits per pixel", {5, 3, 16}, 90},
        {"2 bits per pixel", {5, 3, 2}, 90},
        {"top-down rows", {5, -3, 8}, 90},
        {"negative width", {-5, 3, 8}, 270},
    };
    for (const Case& c : cases) {
        qztest::CountingMemory memory;
        EXPECT_TRUE(Turn(MakeSource(c.dib), c.angle, &memory).empty()) << c.name;
        EXPECT_EQ(memory.Current().liveGlobalBlocks, 0) << c.name;
    }
    EXPECT_EQ(qz::RotatePackedDib(nullptr, 90), nullptr);
}

TEST(Rotation, SourceBlockTooSmallForItsHeaderIsRefused) {
    // The header claims 40 rows, the block holds 3: no pixel outside the block is read.
    Bytes source = MakeSource({5, 3, 8});
    qztest::PutLE32At(source, 8, 40);
    EXPECT_TRUE(Turn(source, 90).empty());
    Bytes stub(20, 0);  // not even a whole header
    qztest::PutLE32At(stub, 0, 40);
    EXPECT_TRUE(Turn(stub, 270).empty());
}

TEST(Rotation, EveryAllocationStepFailingGivesNullAndReleasesEverything) {
    const Bytes source = MakeSource({13, 7, 24});
    HGLOBAL block = ToGlobal(source);
    int step = 1;
    for (; step < 100; ++step) {
        qztest::CountingMemory memory;
        memory.FailStep(step);
        HGLOBAL turned = qz::RotatePackedDib(block, 90, memory.Blocks());
        const qztest::CountingMemory::Counters after = memory.Current();
        if (after.steps < step) {  // no step failed
            ASSERT_NE(turned, nullptr);
            EXPECT_EQ(after.liveGlobalBlocks, 1) << "the turned block alone";
            memory.Blocks().Free(turned);
            break;
        }
        EXPECT_EQ(turned, nullptr) << "step " << step;
        EXPECT_EQ(after.liveGlobalBlocks, 0) << "step " << step;
        EXPECT_EQ(FromGlobal(block), source) << "step " << step;
    }
    // New block, its two locks, the source's lock, the scratch row and its lock, the resize.
    EXPECT_EQ(step - 1, 7);
    qz::FreeGlobalBlock(block);
}

}  // namespace
