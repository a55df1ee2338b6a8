// TileReader: tiled files of every tile type written tile by tile with the test encoders and
// read back by tile and by row of tiles; blank tiles, tiles outside the file, tiles cut
// short, hostile grids; the real tiled run-length sample against its untiled twin.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CountingMemory.h"
#include "ReadHelpers.h"
#include "ThreadNotingStream.h"
#include "ThreadsSetting.h"
#include "TiledLinesWriter.h"
#include "core/codings/LineDecoder.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"
#include "core/tiles/TileReader.h"

namespace {

using qz::DamageKind;
using qz::ReadStatus;
using qz::TileDamage;
using qztest::Bytes;
using qztest::SamplePicture;

std::size_t LineBytesOf(std::uint16_t code, std::uint32_t width) {
    return qz::LineBytes(qz::LineShape{code, width, 1, false});
}

bool IsBilevel(std::uint16_t code) {
    return code == 9 || code == 24;
}

// White as the reader delivers it: bilevel 0, byte samples 255, wider samples 0.
std::uint8_t WhiteByte(std::uint16_t code) {
    return code == 2 || code == 10 || code == 27 || code == 28 || code == 29 ? 0xFF : 0x00;
}

// A picture with runs of several lengths, so that every coding has runs and literals to do.
SamplePicture MakePicture(std::uint16_t code, std::uint32_t width, std::uint32_t height) {
    SamplePicture picture{code, width, height, {}};
    const std::size_t lineBytes = LineBytesOf(code, width);
    picture.lines.assign(lineBytes * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = picture.lines.data() + y * lineBytes;
        if (IsBilevel(code)) {
            for (std::uint32_t x = 0; x < width; ++x) {
                if ((x / (1 + y % 5) + y / 3) % 3 == 0) line[x / 8] |= 0x80 >> (x % 8);
            }
        } else {
            for (std::size_t i = 0; i < lineBytes; ++i) {
                line[i] = static_cast<std::uint8_t>(i % 7 < 3 ? (i / 7) * 11 + y : i * 29 + y * 5);
            }
        }
    }
    return picture;
}

// A tiled file in memory, its header read and a TileReader opened over it; the reader's
// memory (and its streams') comes from `memory` and is charged to `budget` when one is
// given.
struct OpenedFile {
    explicit OpenedFile(Bytes contents, qz::WorkingMemoryBudget* budget = nullptr)
        : bytes(std::move(contents)),
          unlimited(UINT64_MAX, memory.WorkMemory()),
          stream(bytes) {
        refusal = qz::ReadRasterInfo(stream, qz::HeaderLimits{}, info);
        if (budget != nullptr) budget->SetAllocator(memory.WorkMemory());
        if (refusal.status == ReadStatus::ok) {
            refusal = reader.Open(stream, info, budget != nullptr ? budget : &unlimited);
        }
    }
    Bytes bytes;
    qztest::CountingMemory memory;
    qz::WorkingMemoryBudget unlimited;
    qztest::ThreadNotingStream stream;
    qz::RasterInfo info;
    qz::HeaderRefusal refusal;
    qz::TileReader reader;
};

// What the rows of tiles of a whole image gave.
struct RowsRead {
    Bytes lines;                     // LineBytes layout, line after line
    std::vector<TileDamage> damage;  // one per tile row
};

// Reads every row of tiles through a band whose stride is a few bytes longer than a line.
RowsRead ReadAllRows(qz::TileReader& reader, std::uint16_t code, std::uint32_t width) {
    const std::size_t lineBytes = LineBytesOf(code, width);
    const std::size_t stride = lineBytes + 3;
    RowsRead read;
    for (std::uint32_t row = 0; row < reader.TilesDown(); ++row) {
        const std::uint32_t lines = reader.TileHeight(row);
        Bytes band(stride * lines, 0x5A);
        TileDamage damage;
        EXPECT_EQ(reader.ReadTileRow(row, band.data(), stride, damage), ReadStatus::ok)
            << "tile row " << row;
        read.damage.push_back(damage);
        for (std::uint32_t r = 0; r < lines; ++r) {
            read.lines.insert(read.lines.end(), band.data() + r * stride,
                              band.data() + r * stride + lineBytes);
        }
    }
    return read;
}

// The first line (of the image) where two pictures differ, or -1.
long FirstDifferentLine(const Bytes& have, const Bytes& want, std::size_t lineBytes) {
    for (std::size_t i = 0; i < std::min(have.size(), want.size()); ++i) {
        if (have[i] != want[i]) return static_cast<long>(i / lineBytes);
    }
    return have.size() == want.size()
               ? -1
               : static_cast<long>(std::min(have.size(), want.size()) / lineBytes);
}

struct RoundTripCase {
    const char* name;
    std::uint16_t code;
    std::uint32_t width, height, tileSize;
};

class TileRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(TileRoundTrip, RowsAndTilesGiveThePicture) {
    const RoundTripCase& c = GetParam();
    const SamplePicture picture = MakePicture(c.code, c.width, c.height);
    OpenedFile file(qztest::TiledPicture(picture, c.tileSize).Build());
    ASSERT_EQ(file.refusal.status, ReadStatus::ok);

    const RowsRead read = ReadAllRows(file.reader, c.code, c.width);
    EXPECT_EQ(FirstDifferentLine(read.lines, picture.lines, LineBytesOf(c.code, c.width)), -1);
    for (std::uint32_t row = 0; row < file.reader.TilesDown(); ++row) {
        EXPECT_EQ(read.damage[row].first.kind, DamageKind::none) << "tile row " << row;
        EXPECT_EQ(read.damage[row].wholeLines, file.reader.TileHeight(row));
    }

    for (std::uint32_t row = 0; row < file.reader.TilesDown(); ++row) {
        for (std::uint32_t column = 0; column < file.reader.TilesAcross(); ++column) {
            const SamplePicture tile = qztest::TilePicture(picture, c.tileSize, column, row);
            const std::size_t tileBytes = file.reader.TileLineBytes(column);
            ASSERT_EQ(tileBytes, LineBytesOf(c.code, tile.width));
            Bytes out(tileBytes * tile.height);
            TileDamage damage;
            ASSERT_EQ(file.reader.ReadTile(column, row, out.data(), tileBytes, damage),
                      ReadStatus::ok);
            EXPECT_EQ(out, tile.lines) << "tile " << column << ", " << row;
            EXPECT_EQ(damage.damagedTiles, 0u);
        }
    }
}

// Odd sizes: edge tiles clipped both ways; bilevel tiles at sizes that are no multiple of 8
// land at columns inside a byte.
INSTANTIATE_TEST_SUITE_P(EveryTileType, TileRoundTrip,
                         testing::Values(RoundTripCase{"uncompressed8", 2, 37, 29, 12},
                                         RoundTripCase{"uncompressed16", 3, 37, 29, 12},
                                         RoundTripCase{"uncompressed32", 4, 37, 29, 12},
                                         RoundTripCase{"float32", 5, 37, 29, 12},
                                         RoundTripCase{"float64", 6, 37, 29, 12},
                                         RoundTripCase{"bilevelRuns", 9, 37, 29, 12},
                                         RoundTripCase{"bilevelRunsAligned", 9, 40, 33, 16},
                                         RoundTripCase{"bilevelRunsNarrow", 9, 37, 29, 5},
                                         RoundTripCase{"valueRuns", 10, 37, 29, 12},
                                         RoundTripCase{"group4", 24, 37, 29, 12},
                                         RoundTripCase{"group4Aligned", 24, 70, 21, 16},
                                         RoundTripCase{"colourRuns", 27, 37, 29, 12},
                                         RoundTripCase{"colour", 28, 37, 29, 12},
                                         RoundTripCase{"byteRuns", 29, 37, 29, 12},
                                         RoundTripCase{"tileLargerThanImage", 29, 10, 7, 300}),
                         [](const testing::TestParamInfo<RoundTripCase>& param) {
                             return std::string(param.param.name);
                         });

// Rows wide enough to be decoded on several threads give what one thread gives.
TEST(TileReader, ThreadedRowsMatchThePicture) {
    const RoundTripCase cases[] = {
        {"uncompressed", 2, 4133, 300, 256},
        {"bilevelSharedBytes", 9, 5003, 260, 250},
        {"group4", 24, 4100, 256, 256},
    };
    for (const RoundTripCase& c : cases) {
        const SamplePicture picture = MakePicture(c.code, c.width, c.height);
        const Bytes built = qztest::TiledPicture(picture, c.tileSize).Build();
        for (const char* threads : {"1", "6"}) {
            const qztest::ThreadsSetting setting(threads);
            OpenedFile file(built);
            ASSERT_EQ(file.refusal.status, ReadStatus::ok);
            const RowsRead read = ReadAllRows(file.reader, c.code, c.width);
            const int started = file.stream.ThreadsSeen() - 1;  // besides the calling thread
            EXPECT_EQ(FirstDifferentLine(read.lines, picture.lines, LineBytesOf(c.code, c.width)),
                      -1)
                << c.name << " on " << threads << " threads";
            EXPECT_EQ(started > 0, threads[0] != '1') << c.name << ": " << started << " started";
        }
    }
}

// Tile 1 of a 3 x 2 grid of 8 x 8 tiles stores nothing, as an entry with no used bytes or one
// with offset 0 says: white, and no damage.
TEST(TileReader, BlankTilesAreWhite) {
    struct Case {
        const char* name;
        std::uint16_t code;
        bool zeroOffset;
    };
    const Case cases[] = {{"8-bit, no bytes", 2, false},
                          {"8-bit, offset 0", 2, true},
                          {"bilevel", 9, false},
                          {"32-bit", 4, false}};
    for (const Case& c : cases) {
        const SamplePicture picture = MakePicture(c.code, 20, 13);
        qztest::TiledFileBuilder builder = qztest::TiledPicture(picture, 8);
        if (c.zeroOffset) {
            builder.tiles[1].tileOffset = 0;
        } else {
            builder.tiles[1].usedBytes = 0;
        }
        OpenedFile file(builder.Build());
        ASSERT_EQ(file.refusal.status, ReadStatus::ok);
        SamplePicture tile = qztest::TilePicture(picture, 8, 1, 0);
        Bytes out(tile.lines.size(), 0x5A);
        TileDamage damage;
        ASSERT_EQ(file.reader.ReadTile(1, 0, out.data(), file.reader.TileLineBytes(1), damage),
                  ReadStatus::ok);
        EXPECT_EQ(out, Bytes(tile.lines.size(), WhiteByte(c.code))) << c.name;
        EXPECT_EQ(damage.first.kind, DamageKind::none) << c.name;
        EXPECT_EQ(damage.wholeLines, 8u) << c.name;

        // In the row, the blank tile's pixels are white and its neighbours' are untouched.
        const RowsRead read = ReadAllRows(file.reader, c.code, 20);
        SamplePicture want = picture;
        const std::size_t lineBytes = LineBytesOf(c.code, 20);
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 8; x < 16; ++x) {
                if (IsBilevel(c.code)) {
                    want.lines[y * lineBytes + x / 8] &=
                        static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
                } else {
                    const std::size_t pixelBytes = lineBytes / 20;
                    std::fill_n(want.lines.data() + y * lineBytes + x * pixelBytes, pixelBytes,
                                WhiteByte(c.code));
                }
            }
        }
        EXPECT_EQ(FirstDifferentLine(read.lines, want.lines, lineBytes), -1) << c.name;
        EXPECT_EQ(read.damage[0].damagedTiles, 0u) << c.name;
    }
}

// Entries whose tiles lie outside the file, and entries the file does not hold at all: bad
// tiles, white, reported at the tile's first line; the other tiles read as they are.
TEST(TileReader, TilesOutsideTheFileAreBadAndWhite) {
    const std::uint16_t code = 2;
    const SamplePicture picture = MakePicture(code, 20, 20);  // 3 x 3 tiles of 8
    qztest::TiledFileBuilder builder = qztest::TiledPicture(picture, 8);
    builder.tiles[4].tileOffset = 0xFFFFFF00u;  // far beyond the end
    const Bytes whole = builder.Build();
    // Cut inside the entry table: entries 0 to 6 whole, 7 and 8 missing.
    Bytes cutTable(whole.data(), whole.data() + builder.DirectoryOffset() + 128 + 12 * 7 + 5);

    {
        OpenedFile file(whole);
        ASSERT_EQ(file.refusal.status, ReadStatus::ok);
        const RowsRead read = ReadAllRows(file.reader, code, 20);
        EXPECT_EQ(read.damage[0].damagedTiles, 0u);
        EXPECT_EQ(read.damage[1].first.kind, DamageKind::badTile);
        EXPECT_EQ(read.damage[1].first.line, 8u);
        EXPECT_EQ(read.damage[1].damagedTiles, 1u);
        EXPECT_EQ(read.damage[1].wholeLines, 0u);
        for (std::uint32_t y = 8; y < 16; ++y) {
            const std::uint8_t* line = read.lines.data() + y * 20;
            EXPECT_EQ(Bytes(line + 8, line + 16), Bytes(8, 0xFF)) << "line " << y;
            EXPECT_EQ(Bytes(line, line + 8),
                      Bytes(picture.lines.data() + y * 20, picture.lines.data() + y * 20 + 8));
        }
    }
    {
        OpenedFile file(cutTable);
        ASSERT_EQ(file.refusal.status, ReadStatus::ok);
        Bytes band(20 * 4);
        TileDamage damage;
        ASSERT_EQ(file.reader.ReadTileRow(2, band.data(), 20, damage), ReadStatus::ok);
        // Tile 6's data is gone too (the file ends in the table): all three are bad.
        EXPECT_EQ(damage.first.kind, DamageKind::badTile);
        EXPECT_EQ(damage.first.line, 16u);
        EXPECT_EQ(damage.damagedTiles, 3u);
        EXPECT_EQ(band, Bytes(band.size(), 0xFF));
        Bytes tile(4 * 4);
        ASSERT_EQ(file.reader.ReadTile(2, 2, tile.data(), 4, damage), ReadStatus::ok);
        EXPECT_EQ(damage.first.kind, DamageKind::badTile);
    }
}

// A tile whose data ends early reads as far as it goes and white below, reported at the
// image line where it broke off; a used byte count that is too small ends the tile there
// rather than letting it read its neighbour's bytes.
TEST(TileReader, TilesCutShortReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        std::uint16_t code;
        bool cutFile;  // else: tile 0's used bytes cut
    };
    const Case cases[] = {{"8-bit, file ends", 2, true},
                          {"8-bit, used bytes short", 2, false},
                          {"bilevel runs, used bytes short", 9, false},
                          {"group 4, file ends", 24, true},
                          {"byte runs, used bytes short", 29, false}};
    for (const Case& c : cases) {
        const SamplePicture picture = MakePicture(c.code, 24, 20);  // 2 x 2 tiles of 12
        qztest::TiledFileBuilder builder = qztest::TiledPicture(picture, 12);
        // The last tile in the file (3) or the first (0) loses its last half.
        const std::size_t cut = c.cutFile ? 3 : 0;
        const auto keep = static_cast<std::uint32_t>(builder.tiles[cut].data.size() / 2);
        Bytes bytes;
        if (c.cutFile) {
            bytes = builder.Build();
            bytes.resize(builder.TileDataPosition(3) + keep);
        } else {
            builder.tiles[0].usedBytes = keep;
            bytes = builder.Build();
        }
        OpenedFile file(bytes);
        ASSERT_EQ(file.refusal.status, ReadStatus::ok) << c.name;
        const std::uint32_t column = c.cutFile ? 1 : 0;
        const std::uint32_t row = c.cutFile ? 1 : 0;
        const SamplePicture want = qztest::TilePicture(picture, 12, column, row);
        const std::size_t tileBytes = file.reader.TileLineBytes(column);
        Bytes out(want.lines.size());
        TileDamage damage;
        ASSERT_EQ(file.reader.ReadTile(column, row, out.data(), tileBytes, damage), ReadStatus::ok);
        EXPECT_NE(damage.first.kind, DamageKind::none) << c.name;
        EXPECT_EQ(damage.damagedTiles, 1u) << c.name;
        const std::uint32_t whole = damage.wholeLines;
        EXPECT_LT(whole, 12u) << c.name;
        EXPECT_EQ(damage.first.line, row * 12 + whole) << c.name;
        if (c.code == 2) {
            EXPECT_EQ(whole, keep / 12) << c.name;  // whole 12-byte lines kept
        }
        EXPECT_TRUE(std::equal(out.data(), out.data() + whole * tileBytes, want.lines.data()))
            << c.name;
        EXPECT_EQ(Bytes(out.data() + (whole + 1) * tileBytes, out.data() + out.size()),
                  Bytes(out.size() - (whole + 1) * tileBytes, WhiteByte(c.code)))
            << c.name;

        // The neighbour in the same row is whole; the row reports the cut tile's damage.
        const RowsRead read = ReadAllRows(file.reader, c.code, 24);
        EXPECT_EQ(read.damage[row].damagedTiles, 1u) << c.name;
        EXPECT_EQ(read.damage[row].wholeLines, whole) << c.name;
        EXPECT_EQ(read.damage[row].first.line, damage.first.line) << c.name;
        const SamplePicture neighbour = qztest::TilePicture(picture, 12, 1 - column, row);
        Bytes other(neighbour.lines.size());
        ASSERT_EQ(file.reader.ReadTile(1 - column, row, other.data(),
                                       file.reader.TileLineBytes(1 - column), damage),
                  ReadStatus::ok);
        EXPECT_EQ(other, neighbour.lines) << c.name;
        EXPECT_EQ(damage.first.kind, DamageKind::none) << c.name;
    }
}

// PlaceTiles into a bottom-up bitmap (negative stride, rows padded) gives the picture's
// lines in reverse order, also on threads, and leaves the padding alone.
TEST(TileReader, PlaceTilesFillsABottomUpBitmap) {
    const RoundTripCase cases[] = {
        {"uncompressed", 2, 37, 29, 12},
        {"group4SharedBytes", 24, 37, 29, 12},
        {"group4Wide", 24, 4100, 300, 256},
    };
    for (const RoundTripCase& c : cases) {
        const SamplePicture picture = MakePicture(c.code, c.width, c.height);
        const Bytes built = qztest::TiledPicture(picture, c.tileSize).Build();
        const std::size_t lineBytes = LineBytesOf(c.code, c.width);
        const std::size_t stride = (lineBytes + 3) / 4 * 4 + 4;
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << c.name << " on " << threads << " threads");
            const qztest::ThreadsSetting setting(threads);
            OpenedFile file(built);
            ASSERT_EQ(file.refusal.status, ReadStatus::ok);
            Bytes bitmap(stride * c.height, 0xA5);
            std::uint8_t* top = bitmap.data() + (c.height - 1) * stride;
            ASSERT_EQ(file.reader.PlaceTiles(top, -static_cast<std::ptrdiff_t>(stride)),
                      ReadStatus::ok);
            for (std::uint32_t y = 0; y < c.height; ++y) {
                const std::uint8_t* row = top - static_cast<std::ptrdiff_t>(y * stride);
                ASSERT_TRUE(std::equal(row, row + lineBytes, picture.lines.data() + y * lineBytes))
                    << "image line " << y;
                ASSERT_TRUE(std::all_of(row + lineBytes, row + stride,
                                        [](std::uint8_t b) { return b == 0xA5; }))
                    << "padding of image line " << y;
            }
        }
    }
}

// The rules of a reader that places tiles into a bitmap of its own, each against the
// default on the same file (fill 0, tile 0 read into bytes of 0xEE): tiles below the blank
// threshold are blank and an offset of 0 is data, an uncompressed tile cut inside a line
// keeps that line's bytes, and a Group 4 tile whose used bytes cut its codes reads on into
// the bytes behind them.
TEST(TileReader, RulesOfABitmapReader) {
    struct Case {
        const char* name;
        std::uint16_t code;
        std::uint32_t width, tileSize;  // one row of two tiles
        std::uint32_t usedBytes;
        bool offsetZero;
    };
    const Case cases[] = {
        {"uncompressed cut inside line 5", 2, 24, 12, 67, false},
        {"uncompressed below the threshold", 2, 24, 12, 66, false},
        {"uncompressed at offset 0", 2, 24, 12, 144, true},
        {"group 4 with used bytes cut", 24, 128, 64, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SamplePicture picture = MakePicture(c.code, c.width, c.tileSize);
        qztest::TiledFileBuilder builder = qztest::TiledPicture(picture, c.tileSize);
        ASSERT_GE(builder.tiles[0].data.size(), c.usedBytes);
        builder.tiles[0].usedBytes = c.usedBytes;
        if (c.offsetZero) builder.tiles[0].tileOffset = 0;
        const Bytes built = builder.Build();
        const Bytes tile = qztest::TilePicture(picture, c.tileSize, 0, 0).lines;
        const std::size_t tileBytes = LineBytesOf(c.code, c.tileSize);
        // What each reading gives.
        Bytes byDefault = tile, byRules = tile;
        if (c.code == 2) {
            const std::size_t lineCut = c.usedBytes / tileBytes * tileBytes;
            std::fill(byDefault.begin() + static_cast<std::ptrdiff_t>(lineCut), byDefault.end(), 0);
            std::fill(byRules.begin() + c.usedBytes, byRules.end(), 0xEE);
            if (c.usedBytes < 67) std::fill(byRules.begin(), byRules.end(), 0);
            if (c.offsetZero) {
                std::fill(byDefault.begin(), byDefault.end(), 0);
                const auto directory =
                    built.begin() + static_cast<std::ptrdiff_t>(builder.DirectoryOffset());
                byRules.assign(directory, directory + static_cast<std::ptrdiff_t>(tile.size()));
            }
        }
        // By default, with the rules, and with the rules reading each tile at once.
        for (const int reading : {0, 1, 2}) {
            const bool rules = reading != 0;
            SCOPED_TRACE(reading == 0 ? "by default" : reading == 1 ? "with the rules" : "at once");
            OpenedFile file(built);
            ASSERT_EQ(file.refusal.status, ReadStatus::ok);
            file.reader.SetFill(0);
            if (rules) {
                qz::TileRules bitmapRules;
                bitmapRules.blankBelowBytes = 67;
                bitmapRules.readPastUsedBytes = true;
                bitmapRules.keepCutLines = true;
                bitmapRules.plainTileInOneRead = reading == 2;
                file.reader.SetRules(bitmapRules);
            }
            Bytes out(tile.size(), 0xEE);
            TileDamage damage;
            ASSERT_EQ(file.reader.ReadTile(0, 0, out.data(), tileBytes, damage), ReadStatus::ok);
            if (c.code == 2) {
                EXPECT_EQ(out, rules ? byRules : byDefault);
            } else {
                // Cut codes end the default decode early; read on, they give the whole tile.
                EXPECT_EQ(out == tile, rules);
            }
        }
    }
}

// Grids a header can claim without the file to hold them: refused, or read in bounded
// memory with every tile reported bad.
TEST(TileReader, HostileGrids) {
    const Bytes tiny(2048, 0);
    qz::MemoryByteStream stream(tiny.data(), tiny.size());
    qz::RasterInfo info;
    info.header.dataTypeCode = 65;
    info.dataOffset = 1024;
    info.tileDataTypeCode = 9;

    qz::TileReader reader;
    info.header.pixelsPerLine = info.header.numberOfLines = 100;
    EXPECT_EQ(reader.Open(stream, info).status, ReadStatus::badHeader);  // tile size 0
    EXPECT_STREQ(reader.Open(stream, info).field, "tileSize");
    info.tileSize = 64;
    for (std::uint16_t code : {std::uint16_t{32}, std::uint16_t{65}, std::uint16_t{99}}) {
        info.tileDataTypeCode = code;
        EXPECT_EQ(reader.Open(stream, info).status, ReadStatus::unsupportedType) << code;
    }
    info.tileDataTypeCode = 9;

    // A million tiles across in a 2 KiB file: the entries read are what the file holds,
    // well inside a working memory budget of 64 KiB.
    info.header.pixelsPerLine = info.header.numberOfLines = 1u << 20;
    info.tileSize = 1;
    qztest::CountingMemory memory;
    qz::WorkingMemoryBudget budget(64 * 1024, memory.WorkMemory());
    ASSERT_EQ(reader.Open(stream, info, &budget).status, ReadStatus::ok);
    EXPECT_EQ(reader.TilesAcross(), 1u << 20);
    Bytes band(reader.ImageLineBytes(), 0x77);
    TileDamage damage;
    memory.ResetPeak();
    ASSERT_EQ(reader.ReadTileRow(0, band.data(), band.size(), damage), ReadStatus::ok);
    EXPECT_LE(memory.Current().peakBytes, 64 * 1024);
    // The 74 entries the file holds are zeros (blank), the others are missing (bad).
    EXPECT_EQ(damage.damagedTiles, (1u << 20) - (2048 - 1024 - 128) / 12);
    EXPECT_EQ(band, Bytes(band.size(), 0));
    EXPECT_EQ(budget.InUse(), 0u);

    // A tile size far beyond the image: one tile, clipped to the image.
    info.header.pixelsPerLine = 30;
    info.header.numberOfLines = 20;
    info.tileSize = 0xFFFFFFFFu;
    ASSERT_EQ(reader.Open(stream, info).status, ReadStatus::ok);
    EXPECT_EQ(reader.TilesAcross(), 1u);
    EXPECT_EQ(reader.TilesDown(), 1u);
    EXPECT_EQ(reader.TileWidth(0), 30u);
    EXPECT_EQ(reader.TileHeight(0), 20u);
}

// Memory that cannot be had at any step of a row's read (the entries, a line buffer, a
// decoder) fails the read as out of memory and leaves nothing held.
TEST(TileReader, EveryAllocationFailureIsOutOfMemory) {
    for (std::uint16_t code : {std::uint16_t{9}, std::uint16_t{24}, std::uint16_t{27}}) {
        OpenedFile file(qztest::TiledPicture(MakePicture(code, 30, 10), 12).Build());
        ASSERT_EQ(file.refusal.status, ReadStatus::ok);
        Bytes band(file.reader.ImageLineBytes() * 10);
        TileDamage damage;
        ReadStatus status = ReadStatus::outOfMemory;
        int step = 1;
        for (; status == ReadStatus::outOfMemory && step < 100; ++step) {
            file.memory.FailStep(step);
            status = file.reader.ReadTileRow(0, band.data(), file.reader.ImageLineBytes(), damage);
            EXPECT_EQ(file.memory.Current().liveBuffers, 0) << code << ", step " << step;
        }
        file.memory.FailStep(0);
        EXPECT_EQ(status, ReadStatus::ok) << code;
        EXPECT_GT(step, 2) << code;  // some step did fail
    }
}

TEST(TileReader, RefusesReadsOutsideTheGridOrItsBuffer) {
    const SamplePicture picture = MakePicture(2, 20, 13);
    OpenedFile file(qztest::TiledPicture(picture, 8).Build());
    ASSERT_EQ(file.refusal.status, ReadStatus::ok);
    Bytes out(20 * 8);
    TileDamage damage;
    struct Case {
        const char* name;
        std::uint32_t column, row;
        std::size_t stride;
        bool nullBuffer;
    };
    const Case tiles[] = {{"column beyond", 3, 0, 8, false},
                          {"row beyond", 0, 2, 8, false},
                          {"short stride", 2, 0, 3, false},
                          {"no buffer", 0, 0, 8, true}};
    for (const Case& c : tiles) {
        EXPECT_EQ(file.reader.ReadTile(c.column, c.row, c.nullBuffer ? nullptr : out.data(),
                                       c.stride, damage),
                  ReadStatus::invalidArgument)
            << c.name;
    }
    EXPECT_EQ(file.reader.ReadTileRow(2, out.data(), 20, damage), ReadStatus::invalidArgument);
    EXPECT_EQ(file.reader.ReadTileRow(0, out.data(), 19, damage), ReadStatus::invalidArgument);
    // The last tile's lines are 4 bytes: a stride of 4 is enough there.
    EXPECT_EQ(file.reader.ReadTile(2, 1, out.data(), 4, damage), ReadStatus::ok);
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real tiled run-length file: 189 x 135 in tiles of 128, the edge tiles coded at their
// clipped sizes, is line for line the picture of its untiled twin.
TEST(TileReader, RealTiledSampleIsItsUntiledTwin) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no samples beside the project";
    const Bytes untiled = ReadWholeFile(samples / "frmt09.cot");
    qz::MemoryByteStream untiledStream(untiled.data(), untiled.size());
    qz::RasterInfo untiledInfo;
    ASSERT_EQ(qz::ReadRasterInfo(untiledStream, qz::HeaderLimits{}, untiledInfo).status,
              ReadStatus::ok);
    const qz::LineShape shape{9, untiledInfo.header.pixelsPerLine, untiledInfo.header.numberOfLines,
                              untiledInfo.lineHeaders};
    untiledStream.Seek(untiledInfo.dataOffset);
    const auto decoder = qz::MakeLineDecoder(shape, untiledStream, nullptr);
    ASSERT_NE(decoder, nullptr);
    const std::size_t lineBytes = qz::LineBytes(shape);
    Bytes want(lineBytes * shape.lines);
    for (std::uint32_t y = 0; y < shape.lines; ++y) {
        ASSERT_TRUE(decoder->DecodeLine(want.data() + y * lineBytes)) << "line " << y;
    }

    OpenedFile tiled(ReadWholeFile(samples / "frmt09t.cot"));
    ASSERT_EQ(tiled.refusal.status, ReadStatus::ok);
    ASSERT_EQ(tiled.reader.TileSize(), 128u);
    const RowsRead read = ReadAllRows(tiled.reader, 9, shape.width);
    EXPECT_EQ(FirstDifferentLine(read.lines, want, lineBytes), -1);
    for (const TileDamage& damage : read.damage) {
        EXPECT_EQ(damage.first.kind, DamageKind::none);
    }
}

}  // namespace
