// Data type 65 with uncompressed tiles: tiles in any order assembled into one 8-bit bitmap,
// the blank thresholds, edge tiles, palettes, the quarter turns, damaged and hostile files,
// every allocation step failing, and large pictures placed on several threads as on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "CountingMemory.h"
#include "ReadHelpers.h"
#include "ThreadNotingStream.h"
#include "ThreadsSetting.h"
#include "TiledFileBuilder.h"
#include "core/platform/ByteStream.h"

namespace {

using qztest::Bytes;
using qztest::TiledFileBuilder;

// A picture without the value 0, so that blank pixels stand out.
std::uint8_t Picture(std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(1 + (x * 31 + y * 17 + (x ^ (y << 2))) % 255);
}

using Expected = std::function<std::uint8_t(std::uint32_t, std::uint32_t)>;

// Every pixel of the 8-bit bitmap equals `expected` (x, y counted from the top left), and
// every padding byte is 0.
void ExpectPicture(const Bytes& block, std::uint32_t width, std::uint32_t lines,
                   const Expected& expected) {
    const qztest::DibInfo info = qztest::ParseDib(block);
    ASSERT_EQ(info.width, static_cast<std::int32_t>(width));
    ASSERT_EQ(info.height, static_cast<std::int32_t>(lines));
    ASSERT_EQ(info.bitCount, 8);
    const std::size_t stride = (width + 3u) / 4u * 4u;
    ASSERT_EQ(block.size(), 1064 + stride * lines);
    for (std::uint32_t y = 0; y < lines; ++y) {
        const Bytes line = qztest::DibImageLine(block, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            ASSERT_EQ(line[x], expected(x, y)) << "pixel (" << x << ", " << y << ")";
        }
        for (std::size_t b = width; b < stride; ++b)
            ASSERT_EQ(line[b], 0) << "padding of line " << y;
    }
}

// Every tile of the picture stored whole (T lines, also below the image's last line).
TiledFileBuilder WholePicture(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize) {
    return qztest::RawTiledPicture(Picture, width, lines, tileSize);
}

TEST(Type65, UncompressedTilesInAnyFileOrderMakeOnePicture) {
    // 300 x 300 in tiles of 256: the tile in row 1, column 1 has lines of 44 bytes, of which
    // 44 lie in the image (the last one in bitmap row 0) and 212 below it.
    const std::vector<std::vector<std::size_t>> orders{{}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    for (const auto& order : orders) {
        TiledFileBuilder builder = WholePicture(300, 300, 256);
        builder.header.deviceResolution = -400;
        builder.fileOrder = order;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        EXPECT_EQ(outcome.description, u"Intergraph Type 65 (Tiled)");
        EXPECT_EQ(outcome.xResolution, 400);
        EXPECT_EQ(outcome.yResolution, 400);
        EXPECT_EQ(qztest::ParseDib(outcome.block).sizeImage, 300u * 300u);
        EXPECT_EQ(outcome.block[40 + 4 * 200], 200);  // grey ramp
        ExpectPicture(outcome.block, 300, 300, Picture);
    }
}

TEST(Type65, BlankThresholdsOfFullAndLastTileRows) {
    struct Case {
        const char* name;
        std::uint32_t width, lines;
        std::uint32_t row, column;  // the one tile that has data
        std::uint32_t usedBytes;
        bool placed;
    };
    const Case cases[] = {
        {"1024 x 1024, full row, 66 bytes", 1024, 1024, 1, 2, 66, false},
        {"1024 x 1024, full row, 67 bytes", 1024, 1024, 1, 2, 67, true},
        {"1000 x 1000, full row, last column, 66 bytes", 1000, 1000, 0, 3, 66, false},
        {"1000 x 1000, full row, last column, 67 bytes", 1000, 1000, 0, 3, 67, true},
        {"1000 x 1000, last row of 232 lines, 28 bytes", 1000, 1000, 3, 3, 28, false},
        {"1000 x 1000, last row of 232 lines, 29 bytes", 1000, 1000, 3, 1, 29, true},
        {"1030 lines, last row of 6 lines, 1 byte", 256, 1030, 4, 0, 1, true},
        {"1040 lines, last row of 16 lines, 1 byte", 256, 1040, 4, 0, 1, false},
        {"1040 lines, last row of 16 lines, 2 bytes", 256, 1040, 4, 0, 2, true},
    };
    constexpr std::uint32_t tileSize = 256;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledFileBuilder builder(c.width, c.lines, tileSize, 2);
        const std::uint32_t index = c.row * builder.TilesAcross() + c.column;
        Bytes data =
            qztest::RawTile(Picture, c.width, c.lines, tileSize, c.row, c.column, tileSize);
        data.resize(c.usedBytes);
        builder.tiles[index].data = data;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        // A placed tile shows the bytes it stores, line after line of c bytes.
        const std::uint32_t x0 = c.column * tileSize, y0 = c.row * tileSize;
        const std::uint32_t lineBytes = std::min(tileSize, c.width - x0);
        ExpectPicture(outcome.block, c.width, c.lines, [&](std::uint32_t x, std::uint32_t y) {
            if (!c.placed || x < x0 || x >= x0 + lineBytes || y < y0) return std::uint8_t{0};
            const std::size_t at = std::size_t{y - y0} * lineBytes + (x - x0);
            return at < c.usedBytes ? Picture(x, y) : std::uint8_t{0};
        });
    }
}

TEST(Type65, PaletteFollowsTheColourTableType) {
    // Tile 1 of 2 is blank: palette entry 0, black with the grey ramp.
    for (const std::uint16_t colorTableType :
         {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{7}}) {
        TiledFileBuilder builder = WholePicture(20, 10, 10);
        builder.header.colorTableType = colorTableType;
        builder.tiles[1].data.clear();
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        const bool greyRamp = colorTableType <= 1;
        for (std::size_t entry = 0; entry < 256; ++entry) {
            const auto grey = static_cast<std::uint8_t>(greyRamp ? entry : 0);
            const Bytes quad(outcome.block.begin() + static_cast<std::ptrdiff_t>(40 + 4 * entry),
                             outcome.block.begin() + static_cast<std::ptrdiff_t>(44 + 4 * entry));
            ASSERT_EQ(quad, (Bytes{grey, grey, grey, 0}))
                << "colour table type " << colorTableType << ", entry " << entry;
        }
        ExpectPicture(outcome.block, 20, 10, [](std::uint32_t x, std::uint32_t y) {
            return x < 10 ? Picture(x, y) : std::uint8_t{0};
        });
    }
}

TEST(Type65, ScanlineOrientationTurnsThePicture) {
    // 300 x 200 in tiles of 64: a last column of 44 pixels and a last row of 8 lines.
    constexpr std::uint32_t w = 300, h = 200;
    struct Case {
        std::uint8_t orientation;
        std::uint32_t width, lines;
        Expected expected;
    };
    const Case cases[] = {
        {0, w, h, Picture},
        {3, w, h, Picture},
        {4, w, h, Picture},
        // A quarter turn clockwise: the bottom-left pixel becomes the top-left one.
        {1, h, w, [](std::uint32_t x, std::uint32_t y) { return Picture(y, h - 1 - x); }},
        // A quarter turn counterclockwise: the top-right pixel becomes the top-left one.
        {2, h, w, [](std::uint32_t x, std::uint32_t y) { return Picture(w - 1 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int{c.orientation});
        TiledFileBuilder builder = WholePicture(w, h, 64);
        builder.header.scanlineOrientation = c.orientation;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
        ASSERT_EQ(outcome.status, S_OK);
        EXPECT_EQ(outcome.description, u"Intergraph Type 65 (Tiled)");
        EXPECT_EQ(outcome.block[40 + 4 * 77], 77);  // the turned copy keeps the palette
        ExpectPicture(outcome.block, c.width, c.lines, c.expected);
    }
}

TEST(Type65, PicturesWithoutPixels) {
    struct Case {
        std::uint32_t width, lines;
        std::uint8_t orientation;
        std::int32_t turnedWidth, turnedLines;
    };
    for (const Case& c : {Case{40, 0, 0, 40, 0}, Case{40, 0, 1, 0, 40}, Case{0, 30, 2, 30, 0}}) {
        const qztest::ReadOutcome outcome = qztest::ReadBytes([&] {
            TiledFileBuilder builder(c.width, c.lines, 16, 2);
            builder.header.scanlineOrientation = c.orientation;
            return builder.Build();
        }());
        ASSERT_EQ(outcome.status, S_OK);
        EXPECT_EQ(outcome.block.size(), 1064u);  // header and palette only
        EXPECT_EQ(qztest::ParseDib(outcome.block).width, c.turnedWidth);
        EXPECT_EQ(qztest::ParseDib(outcome.block).height, c.turnedLines);
    }
}

TEST(Type65, DirectoryWordsAndHeaderLengthDoNotMatter) {
    const Bytes reference = qztest::ReadBytes(WholePicture(70, 50, 32).Build()).block;
    ASSERT_FALSE(reference.empty());
    TiledFileBuilder otherWords = WholePicture(70, 50, 32);
    otherWords.directoryId = 0;
    otherWords.directorySubId = 0;
    TiledFileBuilder longHeader = WholePicture(70, 50, 32);
    longHeader.header.wordsToFollow = 0x04FE;  // directory at 2560, offsets counted from there
    for (const TiledFileBuilder* builder : {&otherWords, &longHeader}) {
        const qztest::ReadOutcome outcome = qztest::ReadBytes(builder->Build());
        ASSERT_EQ(outcome.status, S_OK);
        EXPECT_EQ(outcome.block, reference);
    }
}

TEST(Type65, TileDataShorterThanItsLines) {
    // Tiles of 16 x 16 in a 20 x 20 picture. Tile 0 says it stores 70 bytes (four lines and
    // a piece), although the file holds all 256; tile 3 (4 x 4 inside the picture) stores 3
    // lines of 4 bytes; tile 1 claims more than it has and the file ends inside it.
    TiledFileBuilder builder = WholePicture(20, 20, 16);
    builder.tiles[0].usedBytes = 70;
    builder.tiles[3].data.resize(12);
    builder.fileOrder = {0, 2, 3, 1};  // tile 1 last, cut after 10 of its bytes
    builder.tiles[1].data.resize(10);
    builder.tiles[1].usedBytes = 256;
    const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
    ASSERT_EQ(outcome.status, S_OK);
    ExpectPicture(outcome.block, 20, 20, [](std::uint32_t x, std::uint32_t y) {
        if (x < 16 && y < 16) return y * 16 + x < 70 ? Picture(x, y) : std::uint8_t{0};
        if (y < 16) return y * 4 + (x - 16) < 10 ? Picture(x, y) : std::uint8_t{0};
        if (x < 16) return Picture(x, y);
        return (y - 16) < 3 ? Picture(x, y) : std::uint8_t{0};
    });
}

TEST(Type65, FilesCutShortKeepWhatTheyHold) {
    const TiledFileBuilder builder = WholePicture(40, 30, 16);  // 3 x 2 tiles
    const Bytes whole = builder.Build();
    const std::size_t tableStart = builder.DirectoryOffset() + 128;
    const std::size_t lastTile = builder.TileDataPosition(5);
    struct Case {
        const char* name;
        std::size_t length;
        Expected expected;
    };
    const Case cases[] = {
        {"inside the last tile", lastTile + 50,
         [](std::uint32_t x, std::uint32_t y) {
             if (x < 32 || y < 16) return Picture(x, y);
             return (y - 16) * 8 + (x - 32) < 50 ? Picture(x, y) : std::uint8_t{0};
         }},
        {"at the end of the table", tableStart + 6 * 12,
         [](std::uint32_t, std::uint32_t) { return std::uint8_t{0}; }},
        {"inside the table", tableStart + 2 * 12 + 5,
         [](std::uint32_t, std::uint32_t) { return std::uint8_t{0}; }},
        {"right behind the directory", tableStart,
         [](std::uint32_t, std::uint32_t) { return std::uint8_t{0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qztest::ReadOutcome outcome = qztest::ReadBytes(
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length)));
        ASSERT_EQ(outcome.status, S_OK);
        ExpectPicture(outcome.block, 40, 30, c.expected);
    }
}

TEST(Type65, TileOffsetBeyondFourGibibytesStaysBlank) {
    // Tile 0 names an offset that, added to the directory's position and wrapped to 32 bits,
    // would land on bytes 600 to 855 of the header, here set to 0x77.
    TiledFileBuilder builder = WholePicture(40, 16, 16);
    builder.tiles[0].tileOffset =
        static_cast<std::uint32_t>((std::uint64_t{1} << 32) + 600 - builder.DirectoryOffset());
    Bytes file = builder.Build();
    std::fill(file.begin() + 600, file.begin() + 856, std::uint8_t{0x77});
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    ExpectPicture(outcome.block, 40, 16, [](std::uint32_t x, std::uint32_t y) {
        return x < 16 ? std::uint8_t{0} : Picture(x, y);
    });
}

Bytes TiledHeader(std::uint32_t width, std::uint32_t lines, std::uint16_t tileDataType,
                  std::uint32_t tileSize, const std::vector<qztest::TileEntryValues>& entries) {
    qztest::IngrFileBuilder header;
    header.dataTypeCode = 65;
    header.pixelsPerLine = width;
    header.numberOfLines = lines;
    header.data = qztest::BuildTileDirectory(tileDataType, tileSize, entries);
    return header.Build();
}

TEST(Type65, RefusedTileDirectories) {
    Bytes endsInDirectory = TiledHeader(8, 8, 2, 8, {});
    endsInDirectory.resize(1024 + 100);  // the tile size is not in the file
    Bytes endsAfterHeader = TiledHeader(8, 8, 2, 8, {});
    endsAfterHeader.resize(1024);
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"run-length tiles", TiledHeader(8, 8, 9, 8, {{140, 67}})},
        {"colour run-length tiles", TiledHeader(8, 8, 27, 8, {{140, 67}})},
        {"tile data type 0x0102", TiledHeader(8, 8, 0x0102, 8, {{140, 67}})},
        {"tile size 0", TiledHeader(8, 8, 2, 0, {})},
        {"tile size 0, Group 4", TiledHeader(8, 8, 24, 0, {})},
        {"file ends inside the directory", endsInDirectory},
        {"file ends after the header", endsAfterHeader},
        // 400 million entries: a table of 4.8 GB.
        {"entry table beyond 32 bits", TiledHeader(20000, 20000, 2, 1, {})},
    };
    for (const Case& c : cases) {
        qztest::CountingMemory memory;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(c.file, &memory);
        EXPECT_EQ(outcome.status, E_FAIL) << c.name;
        EXPECT_TRUE(outcome.resultsUntouched) << c.name;
        EXPECT_EQ(memory.Current().liveGlobalBlocks, 0) << c.name;
        EXPECT_EQ(memory.Current().liveBuffers, 0) << c.name;
    }
    // The real sample of a tiled file with run-length tiles is refused the same way.
    const std::filesystem::path sample = qztest::SamplesDirectory() / "frmt09t.cot";
    if (!qztest::SamplesDirectory().empty() && std::filesystem::exists(sample)) {
        std::ifstream in(sample, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(qztest::ReadBytes(bytes).status, E_FAIL);
    }
}

TEST(Type65, ShortFileNamingMillionsOfTiles) {
    // 4096 x 4096 in tiles of one pixel: 16.7 million entries (200 MB), of which the file
    // holds two. The rest are no tiles at all and the picture stays blank.
    const qztest::ReadOutcome outcome =
        qztest::ReadBytes(TiledHeader(4096, 4096, 2, 1, {{0, 67}, {0, 67}}));
    ASSERT_EQ(outcome.status, S_OK);
    ASSERT_EQ(outcome.block.size(), 1064u + 4096u * 4096u);
    // Both named tiles, the two left pixels of the top line, read the directory's first
    // byte, 1; everything else is blank.
    EXPECT_EQ(qztest::DibImageLine(outcome.block, 0)[0], 1);
    EXPECT_EQ(qztest::DibImageLine(outcome.block, 0)[1], 1);
    EXPECT_EQ(std::count(outcome.block.begin() + 1064, outcome.block.end(), 0), 4096 * 4096 - 2);
}

TEST(Type65, TableEndingInsideAnEntryHoldsOnlyItsWholeEntries) {
    // A table that claims 40 tiles of which the file holds eight whole entries and a piece
    // of a ninth: the eight are placed (each reads the directory's first byte, 1) and the
    // piece is no tile.
    Bytes file = TiledHeader(40, 1, 2, 1, std::vector<qztest::TileEntryValues>(40, {0, 67}));
    const std::size_t tableStart = file.size() - 40 * 12;
    file.resize(tableStart + 8 * 12 + 11);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    ExpectPicture(outcome.block, 40, 1, [](std::uint32_t x, std::uint32_t) {
        return x < 8 ? std::uint8_t{1} : std::uint8_t{0};
    });
}

TEST(Type65, LargeTablesAreReadWhole) {
    // 50,000 tiles of one pixel, each storing its own value: far more entries than one read
    // of the table takes, so the table is read in parts, and every tile is found.
    constexpr std::uint32_t width = 250, lines = 200;
    const auto value = [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 251);
    };
    TiledFileBuilder builder(width, lines, 1, 2);
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            qztest::TileContent& tile = builder.tiles[y * width + x];
            tile.data = Bytes{value(x, y)};
            tile.usedBytes = 67;  // at the blank threshold; the tile's one byte is its line
        }
    }
    const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
    ASSERT_EQ(outcome.status, S_OK);
    ExpectPicture(outcome.block, width, lines, value);
}

TEST(Type65, EveryAllocationFailureIsHandled) {
    // The bitmap and its lock, the entry table, the 20 tiles' buffers, and for a turned
    // picture the 7 steps of the turn.
    for (const std::uint8_t orientation : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        TiledFileBuilder builder = WholePicture(300, 200, 64);
        builder.header.scanlineOrientation = orientation;
        const int steps = qztest::ExpectEveryAllocationFailureHandled(builder.Build());
        EXPECT_EQ(steps, orientation == 0 ? 23 : 30) << "orientation " << int{orientation};
    }
}

// Over 4 megapixels in 64 tiles: placed on several threads, byte for byte as the calling
// thread alone places them, also where a tile is blank, lies past the end of the file, is
// cut short or is cut off with the file.
TEST(Type65, LargePicturesPlacedOnThreadsAsOnOne) {
    struct Case {
        const char* name;
        std::uint32_t width, lines;
        std::uint8_t orientation;
        bool reverseOrder;
        std::size_t cutInsideTile;  // 0: the file is whole
    };
    const Case cases[] = {
        {"edge tiles, reverse order, damaged tiles", 2100, 2050, 0, true, 0},
        {"turned clockwise, file cut inside tile 50", 2048, 2048, 1, false, 50},
        {"turned counterclockwise", 2048, 2100, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledFileBuilder builder = WholePicture(c.width, c.lines, 256);
        builder.header.scanlineOrientation = c.orientation;
        builder.tiles[3].usedBytes = 20;
        builder.tiles[5].tileOffset = 0x7FFF0000;
        builder.tiles[9].data.resize(1000);
        if (c.reverseOrder) {
            builder.fileOrder.resize(builder.tiles.size());
            for (std::size_t i = 0; i < builder.tiles.size(); ++i)
                builder.fileOrder[i] = builder.tiles.size() - 1 - i;
        }
        Bytes bytes = builder.Build();
        if (c.cutInsideTile != 0) bytes.resize(builder.TileDataPosition(c.cutInsideTile) + 1000);
        qztest::RecordReadBytes(bytes);
        const auto readWith = [&](const char* threads, int& started) {
            const qztest::ThreadsSetting setting(threads);
            // Worker threads read their tiles themselves: those besides the calling one.
            qztest::CountingMemory memory;
            qztest::ThreadNotingStream stream(bytes);
            qztest::ReadOutcome outcome = qztest::ReadStream(stream, memory);
            started = stream.ThreadsSeen() - 1;
            EXPECT_EQ(memory.Current().liveBuffers, 0);
            return outcome;
        };
        int serialThreads = 0, parallelThreads = 0;
        const qztest::ReadOutcome serial = readWith("1", serialThreads);
        const qztest::ReadOutcome parallel = readWith("4", parallelThreads);
        ASSERT_EQ(serial.status, S_OK);
        ASSERT_EQ(parallel.status, S_OK);
        EXPECT_EQ(serialThreads, 0);
        // Workers take the tiles from a shared counter: on a loaded machine one may start
        // after the others have taken every tile, so only some of them are seen reading.
        EXPECT_GE(parallelThreads, 1) << "no worker thread read a tile";
        EXPECT_LE(parallelThreads, 3) << "have " << parallelThreads << " threads, want at most 3";
        EXPECT_TRUE(parallel.block == serial.block) << "the bitmaps differ";
    }
}

}  // namespace
