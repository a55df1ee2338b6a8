// Data type 65 with Group 4 tiles, each tile coded by libtiff's fax encoder: the tiles
// assembled into one 1-bit bitmap must show the picture they were coded from, and the same
// as the whole picture coded as one type 24 file; blank and missing tiles are white, tiles
// whose size is no multiple of 8 sit at their true pixel position, bits after a row's last
// pixel are 0, the quarter turns, and every allocation step failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "LibtiffG4.h"
#include "ReadHelpers.h"
#include "TiledFileBuilder.h"

namespace {

using qztest::Bytes;
using qztest::TiledFileBuilder;

using Bilevel = std::function<bool(std::uint32_t, std::uint32_t)>;  // true: black

// Runs of many lengths, a few lines all white or all black, and black up to the right edge.
bool Picture(std::uint32_t x, std::uint32_t y) {
    if (y % 23 == 5) return false;
    if (y % 29 == 7) return true;
    return ((x * x + 3 * y) % 11 < 4) != (((x / 5) + (y / 3)) % 2 == 0);
}

// `lines` lines of `width` pixels of `black` (pixel x of line r), coded by libtiff as one
// Group 4 strip ended by its end-of-block pattern, bytes least significant bit first as
// Intergraph files store them.
Bytes EncodeGroup4(std::uint32_t width, std::uint32_t lines, const Bilevel& black) {
    return qztest::EncodeG4WithLibtiff(width, lines,
                                       qztest::PackBilevelRows(width, lines, black).data());
}

constexpr std::uint32_t blankThresholdOfFullRows = 67;

// A tiled file of `picture` in Group 4 tiles of `tileSize`: every tile codes T lines (those
// below the image all black, to show that they are dropped), and is padded behind its
// end-of-block pattern to at least `minimumBytes`, so that no tile is blank unless asked.
TiledFileBuilder Group4Tiles(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize,
                             const Bilevel& picture,
                             std::uint32_t minimumBytes = blankThresholdOfFullRows) {
    TiledFileBuilder builder(width, lines, tileSize, 24);
    for (std::uint32_t i = 0; i < builder.TilesDown(); ++i) {
        for (std::uint32_t j = 0; j < builder.TilesAcross(); ++j) {
            const std::uint32_t x0 = j * tileSize, y0 = i * tileSize;
            const std::uint32_t tileWidth = std::min(tileSize, width - x0);
            Bytes coded = EncodeGroup4(tileWidth, tileSize, [&](std::uint32_t x, std::uint32_t r) {
                return y0 + r < lines ? picture(x0 + x, y0 + r) : true;
            });
            if (coded.size() < minimumBytes) coded.resize(minimumBytes, 0);
            builder.tiles[i * builder.TilesAcross() + j].data = coded;
        }
    }
    return builder;
}

// Every pixel of the 1-bit bitmap equals `expected`, every bit after a row's last pixel is
// 0, and the palette is white, black.
void ExpectBilevelPicture(const Bytes& block, std::uint32_t width, std::uint32_t lines,
                          const Bilevel& expected) {
    const qztest::DibInfo info = qztest::ParseDib(block);
    ASSERT_EQ(info.width, static_cast<std::int32_t>(width));
    ASSERT_EQ(info.height, static_cast<std::int32_t>(lines));
    ASSERT_EQ(info.bitCount, 1);
    const std::size_t stride = (width + 31u) / 32u * 4u;
    ASSERT_EQ(block.size(), 48 + stride * lines);
    EXPECT_EQ(Bytes(block.begin() + 40, block.begin() + 48), (Bytes{255, 255, 255, 0, 0, 0, 0, 0}));
    for (std::uint32_t y = 0; y < lines; ++y) {
        const Bytes line = qztest::DibImageLine(block, y);
        for (std::uint32_t x = 0; x < stride * 8; ++x) {
            const bool black = (line[x / 8] & (0x80 >> (x % 8))) != 0;
            const bool want = x < width && expected(x, y);
            ASSERT_EQ(black, want) << "pixel (" << x << ", " << y << ")"
                                   << (x >= width ? ", after the last pixel" : "");
        }
    }
}

TEST(Type65Group4, TilesMakeThePictureTheyWereCodedFrom) {
    struct Case {
        const char* name;
        std::uint32_t width, lines, tileSize;
        bool reverseOrder;
    };
    const Case cases[] = {
        // Tile (1, 1) starts at pixel 64 of line 64, is 36 pixels wide, and its lines 36 to
        // 63 fall below the image.
        {"100 x 100 in tiles of 64, in reverse order", 100, 100, 64, true},
        {"100 x 70 in one column of tiles of 128", 100, 70, 128, false},
        {"300 x 200 in tiles of 64", 300, 200, 64, false},
        {"1030 lines in tiles of 256, a last row of 6 lines", 40, 1030, 256, true},
        // Tile sizes that are no multiple of 8 put tiles at pixels inside a byte.
        {"77 x 45 in tiles of 20", 77, 45, 20, false},
        {"61 x 33 in tiles of 13", 61, 33, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledFileBuilder builder = Group4Tiles(c.width, c.lines, c.tileSize, Picture);
        if (c.reverseOrder) {
            builder.fileOrder.resize(builder.tiles.size());
            std::iota(builder.fileOrder.rbegin(), builder.fileOrder.rend(), std::size_t{0});
        }
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        EXPECT_EQ(outcome.description, u"Intergraph Type 65 (Tiled)");
        ExpectBilevelPicture(outcome.block, c.width, c.lines, Picture);
    }
}

TEST(Type65Group4, TiledReadEqualsTheWholePictureReadAsType24) {
    for (const std::uint32_t tileSize : {64u, 24u, 10u}) {
        SCOPED_TRACE(testing::Message() << "tiles of " << tileSize);
        constexpr std::uint32_t width = 150, lines = 90;
        qztest::IngrFileBuilder whole;
        whole.dataTypeCode = 24;
        whole.pixelsPerLine = width;
        whole.numberOfLines = lines;
        whole.data = EncodeGroup4(width, lines, Picture);
        const qztest::ReadOutcome type24 = qztest::ReadBytes(whole.Build());
        const qztest::ReadOutcome tiled =
            qztest::ReadBytes(Group4Tiles(width, lines, tileSize, Picture).Build());
        ASSERT_EQ(type24.status, S_OK);
        ASSERT_EQ(tiled.status, S_OK);
        EXPECT_EQ(tiled.block, type24.block);
    }
}

TEST(Type65Group4, BlankTilesAreWhite) {
    // 64 x 40 in tiles of 32: two full tiles, then a last row of 8 lines (threshold 1).
    // Tile 1 codes black but says it stores 66 bytes; tile 2 stores nothing; tile 3, in the
    // last row, is placed whatever its size.
    const Bilevel allBlack = [](std::uint32_t, std::uint32_t) { return true; };
    TiledFileBuilder builder = Group4Tiles(64, 40, 32, allBlack, 0);
    builder.tiles[0].data.resize(std::max<std::size_t>(builder.tiles[0].data.size(), 67));
    builder.tiles[1].usedBytes = 66;
    builder.tiles[2].data.clear();
    const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
    ASSERT_EQ(outcome.status, S_OK);
    ExpectBilevelPicture(outcome.block, 64, 40, [](std::uint32_t x, std::uint32_t y) {
        return y < 32 ? x < 32 : x >= 32;
    });
}

TEST(Type65Group4, EntriesTheFileDoesNotHoldAreNoTiles) {
    // 16 x 20 in tiles of 16: the last row (4 lines) has the threshold 0, so even an entry of
    // zeros would be placed, and the directory decoded as its data. The file ends inside
    // entry 1; tile 0's data lies in the directory's unused bytes 20 to 119.
    TiledFileBuilder builder = Group4Tiles(16, 20, 16, Picture, 0);
    Bytes tile0 = builder.tiles[0].data;
    ASSERT_LE(tile0.size(), 100u);
    tile0.resize(std::max<std::size_t>(tile0.size(), blankThresholdOfFullRows));
    builder.tiles[0].tileOffset = 20;
    builder.tiles[0].usedBytes = static_cast<std::uint32_t>(tile0.size());
    Bytes file = builder.Build();
    std::copy(tile0.begin(), tile0.end(),
              file.begin() + static_cast<std::ptrdiff_t>(builder.DirectoryOffset() + 20));
    file.resize(builder.DirectoryOffset() + 128 + 12 + 4);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    ExpectBilevelPicture(outcome.block, 16, 20,
                         [](std::uint32_t x, std::uint32_t y) { return y < 16 && Picture(x, y); });
}

TEST(Type65Group4, ScanlineOrientationTurnsThePicture) {
    constexpr std::uint32_t w = 90, h = 50;
    struct Case {
        std::uint8_t orientation;
        std::uint32_t width, lines;
        Bilevel expected;
    };
    const Case cases[] = {
        {0, w, h, Picture},
        {1, h, w, [](std::uint32_t x, std::uint32_t y) { return Picture(y, h - 1 - x); }},
        {2, h, w, [](std::uint32_t x, std::uint32_t y) { return Picture(w - 1 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int{c.orientation});
        TiledFileBuilder builder = Group4Tiles(w, h, 32, Picture);
        builder.header.scanlineOrientation = c.orientation;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        ExpectBilevelPicture(outcome.block, c.width, c.lines, c.expected);
    }
}

TEST(Type65Group4, EveryAllocationFailureIsHandled) {
    // A tile decoder without its working memory ends the read: no picture with holes.
    for (const std::uint8_t orientation : {std::uint8_t{0}, std::uint8_t{1}}) {
        TiledFileBuilder builder = Group4Tiles(70, 40, 32, Picture);
        builder.header.scanlineOrientation = orientation;
        // The bitmap, its lock, the entry table, at least one step for each of the 6 tiles,
        // and the 7 steps of a turn.
        EXPECT_GE(qztest::ExpectEveryAllocationFailureHandled(builder.Build()),
                  3 + 6 + (orientation != 0 ? 7 : 0));
    }
}

}  // namespace
