// JPEG tiles (tile types 30 and 31) written through the C interface. Each stored tile is
// the scan libjpeg's own encoder makes of the same pixels with the tables and frame of JPEG
// tiles (test support, which spells the tables out from T.81 independently of the writer),
// so a wrong table, sampling or colour conversion shows byte for byte; read back, the file
// gives libjpeg's decode of those standalone streams, close to the rows written; the
// quality sits in the header's packet; rows and tiles in any order and any number of
// threads make one file; and what cannot be written as JPEG is refused with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CountingMemory.h"
#include "LibraryHelpers.h"
#include "WriterHelpers.h"

#if defined(QZ_HAVE_JPEG)

#include "JpegTiles.h"
#include "ThreadsSetting.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;

// Smooth gradients, a sharp-edged square and fine stripes: every tile holds detail the
// quantisation changes, and the colour planes differ from each other.
std::array<std::uint8_t, 3> Scene(std::uint32_t x, std::uint32_t y) {
    const bool square = x % 48 > 12 && x % 48 < 34 && y % 40 > 6 && y % 40 < 28;
    return {static_cast<std::uint8_t>(square ? 235 : 20 + (x * 3 + y * 2) % 200),
            static_cast<std::uint8_t>(square ? 40 : 128 + 60 * std::sin(x / 5.0 + y / 9.0)),
            static_cast<std::uint8_t>((x / 16 + y / 16) % 2 == 0 ? 160 : 100)};
}

struct Case {
    const char* name;
    bool colour;
    std::uint32_t width, height, tileSize;
    std::uint32_t quality;  // asked for: 0 is the default, 30
    double leastPsnr;       // of the samples read back against the rows written, in dB
};

// The bounds sit a few dB under what these pictures give: at quality 30 about 40 dB grey
// and 28 to 30 colour (the sharp colour edges lose most to the halved sampling of the
// chroma), at 75 with its coarser tables 33 and 26; a wrong table, colour conversion or
// tile placement gives far less.
const Case cases[] = {
    {"greyRealFilesTiles", false, 200, 150, 128, 0, 36},
    {"colourRealFilesTiles", true, 200, 150, 128, 30, 25},
    {"greyClippedBothWays", false, 50, 37, 16, 30, 36},
    {"colourClippedBothWays", true, 50, 37, 16, 0, 25},
    {"colourOneTileLargerThanThePicture", true, 7, 5, 64, 30, 25},
    {"colourOddTileSize", true, 61, 45, 27, 30, 25},
    {"colourOnePixelTiles", true, 5, 3, 1, 30, 25},
    {"greyQuality75", false, 70, 40, 32, 75, 30},
    {"colourQuality75", true, 70, 40, 32, 75, 23},
};

ingr_picture PictureOf(const Case& c) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 65;
    picture.tile_type = c.colour ? 31 : 30;
    picture.tile_size = c.tileSize;
    picture.width = c.width;
    picture.height = c.height;
    picture.jpeg_quality = c.quality;
    return picture;
}

Bytes SceneRows(bool colour, std::uint32_t width, std::uint32_t height) {
    Bytes rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto pixel = Scene(x, y);
            rows.insert(rows.end(), pixel.begin(), pixel.begin() + (colour ? 3 : 1));
        }
    }
    return rows;
}

// The tiles libjpeg makes of the picture, filled out past its right and bottom edges by
// repeating the last column and line, as the writer fills its edge tiles.
qztest::JpegTiledFile ReferenceTiles(const Case& c, std::uint16_t quality) {
    const auto filled = [&](std::uint32_t x, std::uint32_t y) {
        return Scene(std::min(x, c.width - 1), std::min(y, c.height - 1));
    };
    return qztest::JpegTiledPicture(c.colour, c.width, c.height, c.tileSize, quality, filled);
}

std::uint32_t LoadLE32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 |
           std::uint32_t{bytes.at(at + 2)} << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

// The stored bytes of each tile, from the tile directory at `directory`.
std::vector<Bytes> StoredTiles(const Bytes& file, std::size_t directory, std::size_t tiles) {
    std::vector<Bytes> stored;
    for (std::size_t i = 0; i < tiles; ++i) {
        const std::size_t entry = directory + 128 + 12 * i;
        const std::size_t at = directory + LoadLE32(file, entry);
        const std::size_t used = LoadLE32(file, entry + 8);
        EXPECT_LE(at + used, file.size());
        stored.emplace_back(
            file.begin() + static_cast<std::ptrdiff_t>(at),
            file.begin() + static_cast<std::ptrdiff_t>(std::min(at + used, file.size())));
    }
    return stored;
}

double Psnr(const Bytes& a, const Bytes& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    if (squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

class JpegWriterRoundTrips : public testing::TestWithParam<Case> {};

TEST_P(JpegWriterRoundTrips, TilesAreLibjpegsScansAndReadBackAsLibjpegDecodesThem) {
    const Case& c = GetParam();
    const std::uint16_t quality = c.quality == 0 ? 30 : static_cast<std::uint16_t>(c.quality);
    const Bytes rows = SceneRows(c.colour, c.width, c.height);
    const Bytes file = ingrtest::WriteToMemory(PictureOf(c), rows);
    ASSERT_FALSE(file.empty());
    const qztest::JpegTiledFile reference = ReferenceTiles(c, quality);

    ingr_error error{};
    const Image image = ingrtest::OpenBytes(file, &error);
    ASSERT_NE(image, nullptr) << error.message;
    ingr_info info{};
    ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
    EXPECT_EQ(info.data_type, 65u);
    EXPECT_EQ(info.tile_type, c.colour ? 31u : 30u);
    EXPECT_EQ(info.tile_size, c.tileSize);
    EXPECT_EQ(info.bands, c.colour ? 3u : 1u);
    EXPECT_EQ(info.jpeg_quality, quality);
    EXPECT_EQ(info.jpeg_quality_stored, 1);
    EXPECT_EQ(info.jpeg_quality_verified, quality == 30 ? 1 : 0);

    const std::vector<Bytes> stored =
        StoredTiles(file, static_cast<std::size_t>(info.data_offset), reference.codes.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const Bytes want = reference.codes[i].TileBytes();
        // Behind the scan, zeros up to the writer's least tile length.
        Bytes padded = want;
        if (padded.size() < 67) padded.resize(67, 0);
        EXPECT_TRUE(stored[i] == padded)
            << "tile " << i << ": have " << stored[i].size() << " bytes, want " << want.size();
    }

    const ingrtest::Pixels pixels = ingrtest::ReadImage(image.get());
    EXPECT_TRUE(pixels.bytes == reference.Expected());
    EXPECT_GE(Psnr(pixels.bytes, rows), c.leastPsnr);
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
}

INSTANTIATE_TEST_SUITE_P(Shapes, JpegWriterRoundTrips, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// The packet follows a colour table where there is one, and the reader finds it there.
TEST(JpegWriter, QualityPacketFollowsAColourTable) {
    const std::vector<ingr_rgb> table(300, ingr_rgb{1, 2, 3});
    ingr_picture picture = PictureOf({"", false, 40, 20, 16, 75, 0});
    picture.colour_table = table.data();
    picture.colour_entries = static_cast<std::uint32_t>(table.size());
    const Bytes file = ingrtest::WriteToMemory(picture, SceneRows(false, 40, 20));
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    ingr_info info{};
    ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
    EXPECT_EQ(info.colour_entries, 300u);
    EXPECT_EQ(info.jpeg_quality, 75u);
    EXPECT_EQ(info.jpeg_quality_stored, 1);
    // Blocks 1 and 2, then 300 entries of 8 bytes and the packet's 40: seven blocks.
    EXPECT_EQ(info.data_offset, 7u * 512);
    EXPECT_EQ(LoadLE32(file, 512 + 28), 1024u + 2400u);
}

// Tiles given one by one, last first, and rows given on one thread or eight make one file.
TEST(JpegWriter, TilesInAnyOrderAndRowsOnAnyThreadsMakeTheSameFile) {
    const Case c{"", true, 1500, 700, 128, 30, 0};  // rows of tiles of a million pixels
    const Bytes rows = SceneRows(true, c.width, c.height);
    Bytes oneThread, eightThreads;
    {
        const qztest::ThreadsSetting threads("1");
        oneThread = ingrtest::WriteToMemory(PictureOf(c), rows, 100);
    }
    {
        const qztest::ThreadsSetting threads("8");
        eightThreads = ingrtest::WriteToMemory(PictureOf(c), rows, 100);
    }
    ASSERT_FALSE(oneThread.empty());
    EXPECT_TRUE(oneThread == eightThreads);

    ingrtest::MemoryOutput output;
    const ingr_write_callbacks callbacks = output.Callbacks();
    const ingr_picture picture = PictureOf(c);
    ingr_writer* writer = nullptr;
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, nullptr), INGR_OK);
    const std::uint32_t across = (c.width + 127) / 128, down = (c.height + 127) / 128;
    const std::size_t rowBytes = std::size_t{c.width} * 3;
    for (std::uint32_t index = across * down; index-- > 0;) {
        const std::uint32_t column = index % across, row = index / across;
        ingr_error error{};
        ASSERT_EQ(
            ingr_write_tile(writer, column, row,
                            rows.data() + std::size_t{row} * 128 * rowBytes + column * 128 * 3,
                            rowBytes, 0, &error),
            INGR_OK)
            << error.message;
    }
    ASSERT_EQ(ingr_finish(writer, nullptr), INGR_OK);
    const Image fromTiles = ingrtest::OpenBytes(output.bytes);
    const Image fromRows = ingrtest::OpenBytes(oneThread);
    ASSERT_NE(fromTiles, nullptr);
    ASSERT_NE(fromRows, nullptr);
    EXPECT_TRUE(ingrtest::ReadImage(fromTiles.get()).bytes ==
                ingrtest::ReadImage(fromRows.get()).bytes);
    EXPECT_EQ(output.bytes.size(), oneThread.size());
}

// Each allocation of writing a JPEG tile failing in turn, the coded tile's room (its first
// allocation and each growth, inside libjpeg's callbacks) among them: libjpeg's error comes
// back through its error manager as INGR_OUT_OF_MEMORY, the writer takes nothing
// more, and nothing is left behind (the sanitizer builds check the leaks); with no failure
// the tile is written.
TEST(JpegWriter, MemoryFailingInsideLibjpegIsOutOfMemory) {
    const Case c{"", true, 96, 96, 96, 30, 0};
    Bytes noise(std::size_t{96} * 96 * 3);
    std::uint32_t state = 7;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);  // codes to more than a first guess
    }
    const ingr_picture picture = PictureOf(c);
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        ingrtest::MemoryOutput output;
        const ingr_write_callbacks callbacks = output.Callbacks();
        qztest::CountingMemory memory;
        const ingr_allocator allocator = memory.LibraryAllocator();
        ingr_writer* writer = nullptr;
        ASSERT_EQ(ingr_create_callbacks_ex(&callbacks, &picture, &allocator, &writer, nullptr),
                  INGR_OK);
        memory.FailStep(step);
        ingr_error error{};
        const ingr_status status = ingr_write_tile(writer, 0, 0, noise.data(), 96 * 3, 0, &error);
        memory.FailStep(0);
        if (status == INGR_OK) {
            ASSERT_EQ(ingr_finish(writer, &error), INGR_OK) << error.message;
            EXPECT_GT(step, 2);  // the first room and at least one growth failed before
            const Image image = ingrtest::OpenBytes(output.bytes);
            ASSERT_NE(image, nullptr);
            EXPECT_GE(Psnr(ingrtest::ReadImage(image.get()).bytes, noise), 10);
            break;
        }
        EXPECT_EQ(status, INGR_OUT_OF_MEMORY);
        EXPECT_STREQ(error.message, "memory could not be obtained");
        EXPECT_EQ(ingr_write_tile(writer, 0, 0, noise.data(), 96 * 3, 0, nullptr),
                  INGR_CANNOT_WRITE);
        EXPECT_EQ(ingr_finish(writer, nullptr), INGR_CANNOT_WRITE);
        EXPECT_FALSE(output.finished);
        ASSERT_LT(step, 20);
    }
}

struct RefusalCase {
    const char* name;
    std::uint32_t dataType, tileType, tileSize, quality;
    ingr_status status;
    const char* message;
};

const RefusalCase refusals[] = {
    {"untiledGrey", 30, 0, 0, 0, INGR_UNSUPPORTED_TYPE,
     "data type 30 (JPEG grey) is not written: JPEG is stored only in tiles (data type 65)"},
    {"untiledColour", 31, 0, 0, 0, INGR_UNSUPPORTED_TYPE,
     "data type 31 (JPEG RGB) is not written: JPEG is stored only in tiles (data type 65)"},
    {"cmykTiles", 65, 32, 0, 0, INGR_UNSUPPORTED_TYPE,
     "tile type 32 (JPEG CMYK) is not written: its component layout and tables are not known"},
    {"qualityOver100", 65, 31, 0, 101, INGR_INVALID_ARGUMENT,
     "the JPEG quality must be 1 to 100 (0: 30)"},
    {"tilesPastLibjpegsLimit", 65, 30, 65501, 0, INGR_INVALID_ARGUMENT,
     "JPEG tiles are at most 65500 pixels wide and high"},
};

class JpegWriterRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(JpegWriterRefusals, PictureIsRefusedWithItsReason) {
    const RefusalCase& c = GetParam();
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = c.dataType;
    picture.tile_type = c.tileType;
    picture.tile_size = c.tileSize;
    picture.width = 10;
    picture.height = 10;
    picture.jpeg_quality = c.quality;
    ingrtest::MemoryOutput output;
    const ingr_write_callbacks callbacks = output.Callbacks();
    ingr_writer* writer = nullptr;
    ingr_error error{};
    EXPECT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, &error), c.status);
    EXPECT_STREQ(error.message, c.message);
    EXPECT_EQ(writer, nullptr);
    EXPECT_TRUE(output.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegWriterRefusals, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace

#else

TEST(JpegWriter, ABuildWithoutLibjpegRefusesJpegTiles) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 65;
    picture.tile_type = 31;
    picture.width = 10;
    picture.height = 10;
    ingrtest::MemoryOutput output;
    const ingr_write_callbacks callbacks = output.Callbacks();
    ingr_writer* writer = nullptr;
    ingr_error error{};
    EXPECT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, &error), INGR_UNSUPPORTED_TYPE);
    EXPECT_STREQ(error.message,
                 "tile type 31 (JPEG RGB) is not written: this build has no JPEG encoder");
}

#endif
