// JPEG tiles (tile types 30 and 31) through the C interface, against libjpeg's own decode
// of the same tiles as standalone streams: grey and colour, tiles the picture clips, two
// tile sizes, the quality with and without its packet; damaged tiles reported and white
// where they fail; untiled JPEG and type 32 refused with their reasons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LibraryHelpers.h"
#include "TiledFileBuilder.h"

#if defined(QZ_HAVE_JPEG)

#include "JpegTiles.h"
#include "ThreadsSetting.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;

// Gradients, stripes and a sharp-edged square: every tile holds detail the quantisation
// changes, so a wrong table or a wrong colour conversion shows.
std::array<std::uint8_t, 3> Scene(std::uint32_t x, std::uint32_t y) {
    const bool square = x % 40 > 10 && x % 40 < 30 && y % 36 > 8 && y % 36 < 24;
    return {static_cast<std::uint8_t>(square ? 250 : (x * 5 + y * 2) & 0xFF),
            static_cast<std::uint8_t>(((x / 3) ^ (y / 2)) * 7 & 0xFF),
            static_cast<std::uint8_t>(square ? 20 : 60 + (x * y / 9) % 150)};
}

struct Case {
    const char* name;
    bool colour;
    std::uint32_t width, height, tileSize;
    std::uint16_t quality;  // that the tiles are coded at
    enum Packet { none, own, afterAnother } packet;
};

const Case cases[] = {
    {"grey, 128-pixel tiles as the real files, no packet", false, 200, 150, 128, 30, Case::none},
    {"colour, 128-pixel tiles as the real files, packet", true, 200, 150, 128, 30, Case::own},
    {"grey, 16-pixel tiles clipped both ways, packet after another", false, 50, 37, 16, 30,
     Case::afterAnother},
    {"colour, 16-pixel tiles clipped both ways, no packet", true, 50, 37, 16, 30, Case::none},
    {"colour, one tile wider and taller than the picture", true, 7, 5, 64, 30, Case::own},
    {"grey, quality 75: unverified, unhalved tables", false, 70, 40, 32, 75, Case::own},
    {"colour, quality 75: unverified, unhalved tables", true, 70, 40, 32, 75, Case::own},
};

Bytes FileOf(const qztest::JpegTiledFile& tiled, const Case& c) {
    Bytes file = tiled.builder.Build();
    if (c.packet != Case::none) {
        file = qztest::WithJpegQualityPacket(file, c.quality, c.packet == Case::afterAnother);
    }
    return file;
}

TEST(LibraryJpeg, TilesReadAsLibjpegDecodesTheirStandaloneStreams) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qztest::JpegTiledFile tiled =
            qztest::JpegTiledPicture(c.colour, c.width, c.height, c.tileSize, c.quality, Scene);
        const Bytes file = FileOf(tiled, c);
        ingr_error error{};
        const Image image = ingrtest::OpenBytes(file, &error);
        ASSERT_NE(image, nullptr) << error.message;
        ingr_info info{};
        ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
        EXPECT_EQ(info.tile_type, c.colour ? 31u : 30u);
        EXPECT_EQ(info.bands, c.colour ? 3u : 1u);
        EXPECT_EQ(info.jpeg_quality, c.quality);
        EXPECT_EQ(info.jpeg_quality_stored, c.packet != Case::none ? 1 : 0);
        EXPECT_EQ(info.jpeg_quality_verified, c.quality == 30 ? 1 : 0);

        const Bytes expected = tiled.Expected();
        const ingrtest::Pixels whole = ingrtest::ReadImage(image.get());
        EXPECT_TRUE(whole.bytes == expected);

        // Rows in bands of 3 lines, which start and end inside rows of tiles.
        Bytes rows(expected.size());
        const std::size_t rowBytes = std::size_t{c.width} * info.bands;
        for (std::uint32_t row = 0; row < c.height; row += 3) {
            const std::uint32_t count = std::min(3u, c.height - row);
            ASSERT_EQ(ingr_read_rows(image.get(), row, count, rows.data() + row * rowBytes,
                                     rowBytes, 0, &error),
                      INGR_OK)
                << error.message;
        }
        EXPECT_TRUE(rows == expected);

        // The last tile on its own: clipped to the picture.
        const std::uint32_t across = (c.width + c.tileSize - 1) / c.tileSize;
        const std::uint32_t down = (c.height + c.tileSize - 1) / c.tileSize;
        const std::uint32_t tileWidth = c.width - (across - 1) * c.tileSize;
        const std::uint32_t tileHeight = c.height - (down - 1) * c.tileSize;
        Bytes tile(std::size_t{tileWidth} * tileHeight * info.bands);
        ASSERT_EQ(ingr_read_tile(image.get(), across - 1, down - 1, tile.data(),
                                 std::size_t{tileWidth} * info.bands, 0, &error),
                  INGR_OK);
        for (std::uint32_t y = 0; y < tileHeight; ++y) {
            const std::size_t from =
                (std::size_t{(down - 1) * c.tileSize + y} * c.width + (across - 1) * c.tileSize) *
                info.bands;
            EXPECT_EQ(std::memcmp(tile.data() + std::size_t{y} * tileWidth * info.bands,
                                  expected.data() + from, std::size_t{tileWidth} * info.bands),
                      0)
                << "tile line " << y;
        }
        ingr_damage damage{};
        ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
        EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
    }
}

TEST(LibraryJpeg, ALargePictureReadsTheSameOnOneThreadAndOnSeveral) {
    const qztest::JpegTiledFile tiled = qztest::JpegTiledPicture(true, 1100, 1030, 64, 30, Scene);
    const Bytes file = tiled.builder.Build();
    const Bytes expected = tiled.Expected();
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const qztest::ThreadsSetting setting(threads);
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(ingrtest::ReadImage(image.get()).bytes == expected);
    }
}

// A grey file of 3 x 2 tiles of 16 pixels whose tile 1 is damaged by `damage`.
struct Damaged {
    const char* name;
    void (*damage)(Bytes& tile);
    ingr_damage_kind kind;
};

const Damaged damagedTiles[] = {
    {"cut after 40 bytes", [](Bytes& tile) { tile.resize(40); }, INGR_DAMAGE_END_OF_DATA},
    {"a quarter of its bytes", [](Bytes& tile) { tile.resize(tile.size() / 4); },
     INGR_DAMAGE_END_OF_DATA},
    {"a restart marker inside the data",
     [](Bytes& tile) {
         tile[tile.size() / 2] = 0xFF;
         tile[tile.size() / 2 + 1] = 0xD3;
     },
     INGR_DAMAGE_CORRUPT_JPEG},
    {"all ones: no Huffman code is that long",
     [](Bytes& tile) {
         for (std::size_t i = 0; i + 1 < tile.size(); i += 2) {
             tile[i] = 0xFF;
             tile[i + 1] = 0x00;
         }
     },
     INGR_DAMAGE_CORRUPT_JPEG},
};

TEST(LibraryJpeg, ADamagedTileIsReportedAndWhiteFromWhereItFails) {
    for (const Damaged& d : damagedTiles) {
        SCOPED_TRACE(d.name);
        qztest::JpegTiledFile tiled = qztest::JpegTiledPicture(false, 48, 32, 16, 30, Scene);
        Bytes& tile = tiled.builder.tiles[1].data;
        d.damage(tile);
        const Bytes file = tiled.builder.Build();
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        const ingrtest::Pixels pixels = ingrtest::ReadImage(image.get());
        const Bytes expected = tiled.Expected();
        ingr_damage damage{};
        ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
        EXPECT_EQ(damage.kind, d.kind) << damage.description;
        EXPECT_EQ(damage.damaged_tiles, 1u);
        // The damage shows at the top of the band of blocks where libjpeg met it; the bands
        // above it come as libjpeg decodes them.
        ASSERT_LT(damage.line, 16u);
        EXPECT_EQ(damage.line % 8, 0u);
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 48; ++x) {
                const std::uint8_t got = pixels.bytes[y * 48u + x];
                const bool inDamaged = x >= 16 && x < 32 && y < 16 && y >= damage.line;
                if (inDamaged) {
                    ASSERT_EQ(got, 0xFF) << x << ", " << y;
                } else {
                    ASSERT_EQ(got, expected[y * 48u + x]) << x << ", " << y;
                }
            }
        }
    }
}

TEST(LibraryJpeg, ADamagedTileKeepsTheBandsOfBlocksBeforeTheDamage) {
    // 64-pixel tiles: eight bands of blocks. Ones from the middle of the data on end the
    // tile within it; the bands before come as libjpeg decodes them.
    qztest::JpegTiledFile tiled = qztest::JpegTiledPicture(true, 64, 64, 64, 30, Scene);
    Bytes& tile = tiled.builder.tiles[0].data;
    for (std::size_t i = tile.size() / 2; i + 1 < tile.size(); i += 2) {
        tile[i] = 0xFF;
        tile[i + 1] = 0x00;
    }
    const Bytes file = tiled.builder.Build();
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    const ingrtest::Pixels pixels = ingrtest::ReadImage(image.get());
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    ASSERT_EQ(damage.kind, INGR_DAMAGE_CORRUPT_JPEG);
    ASSERT_GT(damage.line, 0u);
    ASSERT_LT(damage.line, 64u);
    EXPECT_EQ(damage.line % 8, 0u) << "damage shows at the top of a band of blocks";
    EXPECT_EQ(damage.lines_decoded, damage.line);
    const Bytes expected = tiled.Expected();
    const std::size_t clean = std::size_t{damage.line} * 64 * 3;
    EXPECT_EQ(std::memcmp(pixels.bytes.data(), expected.data(), clean), 0);
    for (std::size_t i = clean; i < pixels.bytes.size(); ++i) ASSERT_EQ(pixels.bytes[i], 0xFF);
}

TEST(LibraryJpeg, HostileTileSizesEndAsDamageNotAsWork) {
    // Tiles claimed larger than a JPEG frame holds, larger than libjpeg decodes (it fails
    // with an error), its largest, and tiles of 4000 pixels over a picture three pixels wide,
    // each with a few bytes: all read at once, white, and damaged.
    for (const std::uint32_t tileSize : {65536u, 65535u, 65500u, 4000u}) {
        SCOPED_TRACE(tileSize);
        qztest::TiledFileBuilder builder(3, 9000, tileSize, 31);
        builder.header.scanlineOrientation = 4;
        for (qztest::TileContent& tile : builder.tiles) tile.data = {0x12, 0x34, 0xFF, 0xD9};
        const Bytes file = builder.Build();
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        const ingrtest::Pixels pixels = ingrtest::ReadImage(image.get());
        for (const std::uint8_t byte : pixels.bytes) ASSERT_EQ(byte, 0xFF);
        ingr_damage damage{};
        ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
        EXPECT_NE(damage.kind, INGR_DAMAGE_NONE);
        EXPECT_EQ(damage.lines_decoded, 0u);
    }
}

}  // namespace

#endif

namespace {

TEST(LibraryJpeg, UntiledJpegAndCmykTilesAreRefusedWithTheirReasons) {
    qztest::IngrFileBuilder untiled;
    untiled.dataTypeCode = 30;
    untiled.pixelsPerLine = untiled.numberOfLines = 16;
    untiled.data.assign(64, 0x55);
    qztest::TiledFileBuilder cmyk(16, 16, 16, 32);
    cmyk.tiles[0].data.assign(64, 0x55);
    const struct {
        ingrtest::Bytes file;
        const char* message;
    } refused[] = {
#if defined(QZ_HAVE_JPEG)
        {untiled.Build(),
         "data type 30 (JPEG grey) is not read: JPEG data is read only as the tiles of a tiled "
         "(type 65) file"},
#else
        {untiled.Build(), "data type 30 (JPEG grey) is not read: this build has no JPEG decoder"},
#endif
        {cmyk.Build(),
         "tile data type 32 (JPEG CMYK) is not read: its component layout and tables are not "
         "known"},
    };
    for (const auto& r : refused) {
        ingr_error error{};
        EXPECT_EQ(ingrtest::OpenBytes(r.file, &error), nullptr);
        EXPECT_EQ(error.status, INGR_UNSUPPORTED_TYPE);
        EXPECT_STREQ(error.message, r.message);
    }
}

}  // namespace
