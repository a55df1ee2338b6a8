// The writer through the C interface: every data type and tile type written and read back
// to the same samples, header fields, colour table and matrix; tiles in any order against
// rows; the geotransform stored by the format's convention; files that appear only when
// complete; and the pictures and calls a writer refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LibraryHelpers.h"
#include "ThreadsSetting.h"
#include "WriterHelpers.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;
using ingrtest::Pixels;

// Pictures are written through the C interface, mostly into memory, then opened with the same
// library and compared with what was given. A test fills an ingr_picture from
// ingr_default_picture, changes the fields it cares about, creates a writer, hands it rows or
// tiles, and ends it with ingr_finish or ingr_abandon. The picture points at the caller's colour
// table, so the table must outlive the calls that use it. Tables of cases drive the round trips
// and the refusals, while single tests cover thread counts, the geotransform, files on disk, the
// order of calls and failing output.
struct RoundTripCase {
    const char* name;
    // Both tile fields are 0 when dataType is not 65. For 65, tileType names the kind of sample
    // inside the tiles.
    std::uint32_t dataType, tileType, tileSize;
    std::uint32_t width, height;
    std::uint8_t orientation;
    // What is asked of the writer; expectLineHeaders is what the reader must then report. The
    // usual setting gives line headers to untiled types 9 and 10 and to no other case here.
    ingr_line_headers lineHeaders;
    std::uint8_t expectLineHeaders;
    std::uint32_t colourEntries;
};

// No tiled case has a width or height that is a multiple of its tile size, so each one has cut
// tiles at the right and bottom edges: 37 x 23 with tiles of 16 makes 3 x 2 tiles, the last being
// 5 x 7 pixels.
const RoundTripCase roundTripCases[] = {
    {"type2", 2, 0, 0, 37, 23, 4, INGR_LINE_HEADERS_USUAL, 0, 256},
    {"type3", 3, 0, 0, 19, 11, 6, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type4", 4, 0, 0, 19, 11, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type5", 5, 0, 0, 19, 11, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type6", 6, 0, 0, 19, 11, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type9", 9, 0, 0, 301, 40, 4, INGR_LINE_HEADERS_USUAL, 1, 2},
    {"type9WithoutLineHeaders", 9, 0, 0, 301, 40, 4, INGR_LINE_HEADERS_OFF, 0, 0},
    {"type10", 10, 0, 0, 150, 30, 4, INGR_LINE_HEADERS_USUAL, 1, 16},
    {"type10WithoutLineHeaders", 10, 0, 0, 150, 30, 6, INGR_LINE_HEADERS_OFF, 0, 0},
    {"type24", 24, 0, 0, 301, 40, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type24Narrow", 24, 0, 0, 1, 9, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type27", 27, 0, 0, 300, 20, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type27WithLineHeaders", 27, 0, 0, 301, 20, 4, INGR_LINE_HEADERS_ON, 1, 0},
    {"type28", 28, 0, 0, 33, 21, 6, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"type29", 29, 0, 0, 300, 20, 4, INGR_LINE_HEADERS_USUAL, 0, 256},
    {"type29WithLineHeaders", 29, 0, 0, 299, 20, 4, INGR_LINE_HEADERS_ON, 1, 0},
    {"type2WithLineHeaders", 2, 0, 0, 17, 5, 4, INGR_LINE_HEADERS_ON, 1, 0},
    {"tiled2", 65, 2, 16, 37, 23, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled3", 65, 3, 8, 19, 11, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled6", 65, 6, 8, 19, 11, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled9", 65, 9, 13, 101, 40, 4, INGR_LINE_HEADERS_USUAL, 0, 2},
    {"tiled10", 65, 10, 16, 70, 33, 6, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled24", 65, 24, 64, 301, 140, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled24OddTiles", 65, 24, 12, 101, 40, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled24OneTile", 65, 24, 256, 101, 40, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled27", 65, 27, 16, 50, 20, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled28", 65, 28, 16, 50, 20, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
    {"tiled29", 65, 29, 32, 70, 33, 4, INGR_LINE_HEADERS_USUAL, 0, 0},
};

// The three channels run differently, so swapped channels or shifted entries show up. Entry 40 is
// red 40, green 215 and blue 24, because 280 wraps at 256. With 0 entries the table is empty, and
// a picture without a colour table results.
std::vector<ingr_rgb> TestColourTable(std::uint32_t entries) {
    std::vector<ingr_rgb> table(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        table[i] = ingr_rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7)};
    return table;
}

ingr_picture PictureOf(const RoundTripCase& c, const std::vector<ingr_rgb>& table) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = c.dataType;
    picture.tile_type = c.tileType;
    picture.tile_size = c.tileSize;
    picture.width = c.width;
    picture.height = c.height;
    picture.orientation = c.orientation;
    picture.line_headers = static_cast<std::uint8_t>(c.lineHeaders);
    picture.dpi = 300;
    // Only the address is stored, so the vector passed in must live as long as the returned
    // picture is used. A temporary table would leave this pointer dangling.
    picture.colour_table = table.data();
    picture.colour_entries = static_cast<std::uint32_t>(table.size());
    picture.has_matrix = 1;
    // The two upper rows mix scale, shear and translation with values that differ from one
    // another, so a transposed or reordered matrix cannot compare equal.
    const double matrix[16] = {2, 0.5, 0, 1000, 0.25, -2, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(picture.matrix, matrix, sizeof matrix);
    return picture;
}

// Gives the type that decides how samples are laid out. It is also what the reader reports as
// tile_type: for an untiled file that is the data type itself, although the picture was given
// tile_type 0.
std::uint32_t SampleType(const RoundTripCase& c) {
    return c.dataType == 65 ? c.tileType : c.dataType;
}

class WriterRoundTrips : public testing::TestWithParam<RoundTripCase> {};

TEST_P(WriterRoundTrips, ReadBackGivesWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    const std::vector<ingr_rgb> table = TestColourTable(c.colourEntries);
    const ingr_picture picture = PictureOf(c, table);
    Bytes rows = ingrtest::TestRows(SampleType(c), c.width, c.height);
    const Bytes file = ingrtest::WriteToMemory(picture, rows);
    ASSERT_FALSE(file.empty());

    ingr_error error{};
    const Image image = ingrtest::OpenBytes(file, &error);
    ASSERT_NE(image, nullptr) << error.message;
    ingr_info info{};
    ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
    EXPECT_EQ(info.data_type, c.dataType);
    EXPECT_EQ(info.tile_type, SampleType(c));
    EXPECT_EQ(info.tile_size, c.tileSize);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.line_headers, c.expectLineHeaders);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.dpi, 300);
    // The pixel data must start on a 512-byte boundary whatever the colour table's length, so the
    // cases with 256 entries check this as well as those with none.
    EXPECT_EQ(info.data_offset % 512, 0u);
    EXPECT_EQ(info.has_matrix, 1);
    // The matrix must come back bit for bit. A comparison with a tolerance would let a conversion
    // of the numbers on the way pass unnoticed.
    EXPECT_EQ(std::memcmp(info.matrix, picture.matrix, sizeof info.matrix), 0);

    // Stops the test here on a mismatch, as the loop below indexes both tables by the expected
    // count.
    ASSERT_EQ(info.colour_entries, c.colourEntries);
    std::vector<ingr_rgb> readTable(c.colourEntries);
    ASSERT_EQ(ingr_get_colour_table(image.get(), readTable.data(), c.colourEntries),
              c.colourEntries);
    for (std::uint32_t i = 0; i < c.colourEntries; ++i) {
        EXPECT_EQ(readTable[i].red, table[i].red) << "entry " << i;
        EXPECT_EQ(readTable[i].green, table[i].green) << "entry " << i;
        EXPECT_EQ(readTable[i].blue, table[i].blue) << "entry " << i;
    }

    // Read without the upright flag, so the lines come in stored order and can be compared with
    // the rows given, whatever the orientation.
    const Pixels pixels = ingrtest::ReadImage(image.get());
    // Equal sizes are needed before the memcmp calls below, which would otherwise run past the end
    // of the shorter buffer.
    ASSERT_EQ(pixels.bytes.size(), rows.size());
    for (std::uint32_t y = 0; y < c.height; ++y) {
        // The row length follows from the test data: type2 gives 37 x 23 = 851 bytes, and 851 / 23
        // = 37 for each row.
        const std::size_t rowBytes = rows.size() / c.height;
        ASSERT_EQ(std::memcmp(pixels.bytes.data() + y * pixels.rowBytes, rows.data() + y * rowBytes,
                              rowBytes),
                  0)
            << "stored line " << y;
    }
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
}

INSTANTIATE_TEST_SUITE_P(EveryType, WriterRoundTrips, testing::ValuesIn(roundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& param) {
                             // The name becomes part of the test's name, so gtest needs it to be
                             // unique in the table and made of letters, digits and underscores
                             // only.
                             return std::string(param.param.name);
                         });

// Rows given as packed bits, and tiles given one by one from the last to the first, make
// the same file as rows given as bytes.
TEST(Writer, PackedRowsAndTilesInAnyOrderMakeTheSameFile) {
    // Neither dimension fits the tiles: 100 = 4 x 24 + 4 and 45 = 24 + 21. A packed row takes 13
    // bytes, of which the last holds only 4 pixels.
    constexpr std::uint32_t width = 100, height = 45, tile = 24;
    const Bytes rows = ingrtest::TestRows(24, width, height);
    const Bytes packed = ingrtest::PackRows(rows, width, height);
    const std::size_t packedBytes = (width + 7) / 8;
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 65;
    picture.tile_type = 24;
    picture.tile_size = tile;
    picture.width = width;
    picture.height = height;
    const Bytes fromRows = ingrtest::WriteToMemory(picture, rows);

    ingrtest::MemoryOutput packedOutput;
    ingr_write_callbacks callbacks = packedOutput.Callbacks();
    ingr_writer* writer = nullptr;
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, nullptr), INGR_OK);
    ASSERT_EQ(ingr_write_rows(writer, height, packed.data(), packedBytes, INGR_WRITE_PACKED_BITS,
                              nullptr),
              INGR_OK);
    // A writer ends with ingr_finish, so the same variable can take a new writer below without a
    // call to ingr_abandon.
    ASSERT_EQ(ingr_finish(writer, nullptr), INGR_OK);
    EXPECT_EQ(packedOutput.bytes, fromRows);

    ingrtest::MemoryOutput tileOutput;
    callbacks = tileOutput.Callbacks();
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, nullptr), INGR_OK);
    // Rounded up so that cut tiles count: (100 + 23) / 24 = 5 across and (45 + 23) / 24 = 2 down.
    const std::uint32_t across = (width + tile - 1) / tile, down = (height + tile - 1) / tile;
    // The index is compared before it is decremented, so the body sees 9 down to 0 and the
    // unsigned counter ends the loop instead of wrapping into it.
    for (std::uint32_t index = across * down; index-- > 0;) {
        const std::uint32_t column = index % across, row = index / across;
        ingr_error error{};
        ASSERT_EQ(
            ingr_write_tile(writer, column, row, rows.data() + row * tile * width + column * tile,
                            width, 0, &error),
            INGR_OK)
            << error.message;
    }
    ASSERT_EQ(ingr_finish(writer, nullptr), INGR_OK);
    // Tiles handed over from last to first may lie in another order in the file, so this output is
    // compared by its decoded pixels and its length, where the packed one had to match byte for
    // byte.
    const Image fromTiles = ingrtest::OpenBytes(tileOutput.bytes);
    const Image reference = ingrtest::OpenBytes(fromRows);
    ASSERT_NE(fromTiles, nullptr);
    EXPECT_EQ(ingrtest::ReadImage(fromTiles.get()).bytes,
              ingrtest::ReadImage(reference.get()).bytes);
    EXPECT_EQ(tileOutput.bytes.size(), fromRows.size());
}

// A row of tiles of a million pixels or more is coded on several threads; the file does not
// depend on how many.
TEST(Writer, TilesCodedOnSeveralThreadsMakeTheSameFile) {
    for (const std::uint32_t tileType : {24u, 9u, 29u}) {
        SCOPED_TRACE(tileType);
        ingr_picture picture;
        ingr_default_picture(&picture);
        picture.data_type = 65;
        picture.tile_type = tileType;
        picture.tile_size = 200;  // no multiple of 8: bilevel tiles start inside bytes
        // A row of tiles covers 5000 x 200 = 1,000,000 pixels, just enough to be shared among
        // threads; a narrower picture would no longer test that. The last row of tiles holds only
        // 50 lines of the 450.
        picture.width = 5000;
        picture.height = 450;
        const Bytes rows = ingrtest::TestRows(tileType, picture.width, picture.height);
        Bytes oneThread, eightThreads;
        {
            // The braces end this setting before the next one begins, so each write runs under its
            // own thread count.
            const qztest::ThreadsSetting threads("1");
            oneThread = ingrtest::WriteToMemory(picture, rows, 150);
        }
        {
            const qztest::ThreadsSetting threads("8");
            eightThreads = ingrtest::WriteToMemory(picture, rows, 150);
        }
        // Checked first because two failed writes would both give empty bytes and so compare
        // equal.
        ASSERT_FALSE(oneThread.empty());
        EXPECT_EQ(oneThread, eightThreads);
        const Image image = ingrtest::OpenBytes(eightThreads);
        ASSERT_NE(image, nullptr);
        // Comparing the two files alone would miss an error they share, so the pixels are checked
        // against the source rows too.
        EXPECT_EQ(ingrtest::ReadImage(image.get()).bytes, rows);
    }
}

// The matrix by the format's convention: the translation is the centre of the first stored
// pixel and Y runs up the upright picture; read back, the geotransform is the one given. The
// 20 x 20 UTM raster whose upper-left corner lies at (440660, 3751320) with 60 m pixels,
// stored top line first (4), bottom line first (6) and as columns (2).
TEST(Writer, GeotransformIsStoredByTheFormatsConvention) {
    struct Case {
        std::uint8_t orientation;
        // x = g0 + column * g1 + row * g2 and y = g3 + column * g4 + row * g5, with g0 and g3 at
        // the outer corner of the first stored pixel.
        double geotransform[6];  // of the rows as stored
        double matrix[8];        // m0 .. m7
    };
    // Half a pixel separates corner from centre: 440660 + 30 = 440690, and 3751320 - 30 = 3751290
    // when the top line is first. The bottom edge is 20 x 60 = 1200 lower, at 3750120, whose first
    // centre is 3750150. Cases 6 and 2 share one matrix because it describes the upright picture,
    // whichever way the lines are stored.
    const Case cases[] = {
        {4, {440660, 60, 0, 3751320, 0, -60}, {60, 0, 0, 440690, 0, 60, 0, 3751290}},
        {6, {440660, 60, 0, 3750120, 0, 60}, {60, 0, 0, 440690, 0, 60, 0, 3750150}},
        // Lines stored as columns (orientation 2: the first line is the left column, bottom
        // to top): stored line = upright column, stored column = upright row from the bottom.
        {2, {440660, 0, 60, 3750120, 60, 0}, {60, 0, 0, 440690, 0, 60, 0, 3750150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        ingr_picture picture;
        ingr_default_picture(&picture);
        picture.width = 20;
        picture.height = 20;
        picture.orientation = c.orientation;
        picture.has_geotransform = 1;
        std::memcpy(picture.geotransform, c.geotransform, sizeof c.geotransform);
        // The data type stays at its default, which takes one byte for a pixel here: 20 x 20 = 400
        // bytes.
        const Bytes file = ingrtest::WriteToMemory(picture, Bytes(400, 7));
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        ingr_info info{};
        ingr_get_info(image.get(), &info);
        for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(info.matrix[i], c.matrix[i]) << "m" << i;
        EXPECT_EQ(info.matrix[15], 1);
        // And the reader places the stored pixels where they were given.
        double transform[6];
        // The result is checked against 1 and not against a status. The transform wanted is that
        // of the rows as stored, which is the one the picture was given.
        ASSERT_EQ(ingr_get_geotransform(image.get(), 0, transform), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(transform[i], c.geotransform[i]) << "geotransform " << i;
    }
}

// Gives each test an empty folder of its own, so that counting its entries shows exactly what a
// writer has left on disk. The test's name in the path keeps the tests of one run apart.
class WriterFiles : public testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() /
            ("ingr-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown may have left, which would spoil the
        // counts.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Counts every entry directly in the folder, hidden ones included, but does not go into
    // subfolders.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                      std::filesystem::directory_iterator()));
    }
    std::filesystem::path folder_;
};

TEST_F(WriterFiles, FileAppearsOnlyWhenCompleteAndReplacesAnOldOne) {
    const std::filesystem::path path = folder_ / "scan.cit";
    // The temporary stream is closed at the end of this statement, so the old file is complete, at
    // 11 bytes, before the writer starts.
    std::ofstream(path) << "an old file";
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 24;
    picture.width = 64;
    picture.height = 10;
    const Bytes rows = ingrtest::TestRows(24, 64, 10);
    ingr_writer* writer = nullptr;
    ingr_error error{};
    ASSERT_EQ(ingr_create_file(path.string().c_str(), &picture, &writer, &error), INGR_OK)
        << error.message;
    ASSERT_EQ(ingr_write_rows(writer, 10, rows.data(), 64, 0, &error), INGR_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 11u);  // the old file, until the end
    EXPECT_EQ(FilesInFolder(), 2u);                    // and the hidden one being written
    ASSERT_EQ(ingr_finish(writer, &error), INGR_OK) << error.message;
    EXPECT_EQ(FilesInFolder(), 1u);
    const Image image = ingrtest::OpenPath(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ingrtest::ReadImage(image.get()).bytes, rows);
}

TEST_F(WriterFiles, NothingIsLeftByAWriterThatIsAbandonedOrFails) {
    const std::filesystem::path path = folder_ / "photo.cot";
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.width = 8;
    picture.height = 4;
    ingr_writer* writer = nullptr;
    ASSERT_EQ(ingr_create_file(path.string().c_str(), &picture, &writer, nullptr), INGR_OK);
    ingr_abandon(writer);
    EXPECT_EQ(FilesInFolder(), 0u);

    ASSERT_EQ(ingr_create_file(path.string().c_str(), &picture, &writer, nullptr), INGR_OK);
    // The 24 zero bytes are 3 rows of 8 and vanish when the statement ends, so the writer may not
    // hold on to the caller's pointer after the call returns.
    ASSERT_EQ(ingr_write_rows(writer, 3, Bytes(24).data(), 8, 0, nullptr), INGR_OK);
    ingr_error error{};
    // Missing rows make ingr_finish fail, and it still ends the writer and removes the unfinished
    // file; no ingr_abandon follows. Tiled pictures differ: a tile never given is accepted.
    EXPECT_EQ(ingr_finish(writer, &error), INGR_INVALID_ARGUMENT);
    EXPECT_STREQ(error.message, "only 3 of 4 rows were written");
    EXPECT_EQ(FilesInFolder(), 0u);

    EXPECT_EQ(ingr_create_file(folder_.string().c_str(), &picture, &writer, &error),
              INGR_CANNOT_WRITE);
    EXPECT_STREQ(error.message, "the file cannot be made: the name is a folder");

    const std::filesystem::path nowhere = folder_ / "missing" / "photo.cot";
    EXPECT_EQ(ingr_create_file(nowhere.string().c_str(), &picture, &writer, &error),
              INGR_CANNOT_WRITE);
    // The variable held the address of a finished writer before the refused creations, so null
    // shows that a failing create clears it.
    EXPECT_EQ(writer, nullptr);
    EXPECT_NE(std::string(error.message).find("cannot be made"), std::string::npos)
        << error.message;
}

struct RefusalCase {
    const char* name;
    // Spoils one aspect of an otherwise valid 10 x 10 picture. Lambdas without captures convert to
    // this plain function pointer.
    void (*change)(ingr_picture&);
    ingr_status status;
    const char* message;
};

const RefusalCase refusalCases[] = {
    {"unknownType", [](ingr_picture& p) { p.data_type = 7; }, INGR_UNSUPPORTED_TYPE,
     "data type 7 is not written"},
    {"tiledTiles", [](ingr_picture& p) { p.data_type = 65, p.tile_type = 65; },
     INGR_UNSUPPORTED_TYPE, "tile type 65 (tiled) is not written"},
    {"noWidth", [](ingr_picture& p) { p.width = 0; }, INGR_INVALID_ARGUMENT,
     "the width must be 1 to 2^31 - 1"},
    {"bands", [](ingr_picture& p) { p.bands = 3; }, INGR_INVALID_ARGUMENT,
     "data type 2 holds 1 band, not 3"},
    {"orientation", [](ingr_picture& p) { p.orientation = 8; }, INGR_INVALID_ARGUMENT,
     "the scan-line orientation must be 0 to 7"},
    {"group4LineHeaders", [](ingr_picture& p) { p.data_type = 24, p.line_headers = 1; },
     INGR_INVALID_ARGUMENT, "Group 4 lines have no line headers"},
    {"tileSize", [](ingr_picture& p) { p.data_type = 65, p.tile_type = 2, p.tile_size = 65537; },
     INGR_INVALID_ARGUMENT, "the tile size must be 1 to 65536"},
    {"tooManyTiles",
     [](ingr_picture& p) {
         // 2^20 x 2^20 tiles of one pixel make 2^40 = 1099511627776, a count that does not fit in
         // 32 bits, so the message also shows that it was worked out in a wider type.
         p.data_type = 65, p.tile_type = 24, p.tile_size = 1, p.width = 1u << 20,
         p.height = 1u << 20;
     },
     INGR_OVER_LIMIT, "1099511627776 tiles do not fit in a tile directory; take larger tiles"},
    {"colourTableTooLong", [](ingr_picture& p) { p.colour_entries = 4000; }, INGR_INVALID_ARGUMENT,
     "a colour table of 4000 entries does not fit in a header"},
    {"plainLinesTooLongForHeaders", [](ingr_picture& p) { p.width = 200000, p.line_headers = 1; },
     INGR_OVER_LIMIT, "lines of 200000 bytes are too long for line headers"},
};

class WriterRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefusals, PictureIsRefusedWithItsReason) {
    // As long as the largest colour_entries a case asks for, so the pointer is good for the whole
    // count claimed. It is static so that all the cases share one table.
    static const std::vector<ingr_rgb> table(4000);
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.width = 10;
    picture.height = 10;
    picture.colour_table = table.data();
    GetParam().change(picture);
    ingrtest::MemoryOutput output;
    const ingr_write_callbacks callbacks = output.Callbacks();
    // A non-null value that is never followed: only then does the null check below prove that the
    // refused create set the pointer itself.
    ingr_writer* writer = reinterpret_cast<ingr_writer*>(&output);
    ingr_error error{};
    EXPECT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, &error), GetParam().status);
    EXPECT_EQ(error.status, GetParam().status);
    EXPECT_STREQ(error.message, GetParam().message);
    EXPECT_EQ(writer, nullptr);
    // The refusal must come before any output, so not even a header may have been written.
    EXPECT_TRUE(output.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Pictures, WriterRefusals, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Writer, CallsOutOfOrderAreRefusedAndLeaveTheWriterUsable) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 65;
    picture.tile_type = 2;
    picture.tile_size = 8;
    picture.width = 16;
    picture.height = 8;
    ingrtest::MemoryOutput output;
    ingr_write_callbacks callbacks = output.Callbacks();
    ingr_writer* writer = nullptr;
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, nullptr), INGR_OK);
    // One tile of 8 x 8 pixels, all 9. The picture of 16 x 8 has two such tiles side by side, so
    // column 2 is the first one outside.
    const Bytes tile(64, 9);
    ingr_error error{};
    EXPECT_EQ(ingr_write_tile(writer, 2, 0, tile.data(), 8, 0, &error), INGR_INVALID_ARGUMENT);
    EXPECT_STREQ(error.message, "tile (2, 0) lies outside the grid of 2 x 1 tiles");
    EXPECT_EQ(ingr_write_tile(writer, 1, 0, tile.data(), 8, 0, &error), INGR_OK);
    EXPECT_EQ(ingr_write_tile(writer, 1, 0, tile.data(), 8, 0, &error), INGR_INVALID_ARGUMENT);
    EXPECT_STREQ(error.message, "tile (1, 0) was written before");
    // Once a tile has been given, rows are refused: one writer takes either tiles or rows.
    EXPECT_EQ(ingr_write_rows(writer, 1, tile.data(), 16, 0, &error), INGR_INVALID_ARGUMENT);
    // Tile (0, 0) is inside the grid and not yet written, so the refusal can only come from the
    // flags value of 8.
    EXPECT_EQ(ingr_write_tile(writer, 0, 0, tile.data(), 8, 8, &error), INGR_INVALID_ARGUMENT);
    ASSERT_EQ(ingr_finish(writer, &error), INGR_OK) << error.message;
    // Tile (0, 0) was never given: it is stored empty and reads white (0xFF for 8-bit).
    const Image image = ingrtest::OpenBytes(output.bytes);
    ASSERT_NE(image, nullptr);
    const Pixels pixels = ingrtest::ReadImage(image.get());
    EXPECT_EQ(pixels.bytes[0], 0xFF);
    // Byte 8 of the first row is the first pixel of tile (1, 0), whose contents must have survived
    // the refused second write and the other refused calls.
    EXPECT_EQ(pixels.bytes[8], 9);

    // Untiled: more rows than are left.
    picture.data_type = 2;
    callbacks.seek = nullptr;  // an untiled file needs none
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, nullptr), INGR_OK);
    // Nine rows are refused as a whole and none of them is taken: the 8 rows given below still fit
    // exactly.
    EXPECT_EQ(ingr_write_rows(writer, 9, Bytes(16 * 9).data(), 16, 0, &error),
              INGR_INVALID_ARGUMENT);
    EXPECT_STREQ(error.message, "9 rows given, but only 8 of 8 are left to write");
    EXPECT_EQ(ingr_write_tile(writer, 0, 0, tile.data(), 8, 0, &error), INGR_INVALID_ARGUMENT);
    EXPECT_EQ(ingr_write_rows(writer, 8, Bytes(16 * 8).data(), 16, 0, &error), INGR_OK);
    EXPECT_EQ(ingr_finish(writer, &error), INGR_OK);

    picture.data_type = 65;
    // The seek callback is still null from the untiled part. The lack is reported at creation,
    // before any tile is accepted.
    EXPECT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, &error), INGR_INVALID_ARGUMENT);
    EXPECT_STREQ(error.message,
                 "a tiled file needs a seek callback: its tile directory is written last");
}

// The output failing at its first write, its second, ... up to a tiled file's last (its
// directory, written at the end): each is INGR_CANNOT_WRITE from the call that met it, and
// nothing is finished; with no failure the file is whole.
TEST(Writer, OutputFailingAtEveryWriteIsReported) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 65;
    picture.tile_type = 2;
    picture.tile_size = 512;
    picture.width = 2048;
    picture.height = 1100;  // tiles of 256 KiB: several writes
    const Bytes rows = ingrtest::TestRows(2, picture.width, picture.height);
    // Each pass lets one more write through than the last. The loop has no bound of its own and
    // ends at the first pass in which no write was refused.
    for (int writes = 0;; ++writes) {
        SCOPED_TRACE(writes);
        ingrtest::MemoryOutput output;
        output.failAfterWrites = writes;
        const ingr_write_callbacks callbacks = output.Callbacks();
        ingr_writer* writer = nullptr;
        ingr_error error{};
        ingr_status status = ingr_create_callbacks(&callbacks, &picture, &writer, &error);
        if (status == INGR_OK) {
            status = ingr_write_rows(writer, picture.height, rows.data(), picture.width, 0, &error);
            // The writer is ended exactly once on each path: abandoned when the rows fail,
            // otherwise handed to ingr_finish, which ends it even when it fails.
            if (status != INGR_OK) {
                ingr_abandon(writer);
            } else {
                status = ingr_finish(writer, &error);
            }
        }
        // Counted by the output and not taken from the status, so a writer that ignored a refused
        // write and returned INGR_OK would fail the checks below.
        if (output.refusedWrites == 0) {  // every write went through
            ASSERT_EQ(status, INGR_OK) << error.message;
            EXPECT_TRUE(output.finished);
            const Image image = ingrtest::OpenBytes(output.bytes);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(ingrtest::ReadImage(image.get()).bytes, rows);
            // Makes sure that the failure was really tried at several places, and not only at the
            // header.
            EXPECT_GT(writes, 3);
            break;
        }
        EXPECT_EQ(status, INGR_CANNOT_WRITE);
        EXPECT_STREQ(error.message, "the output cannot be written: the write callback failed");
        EXPECT_FALSE(output.finished);
    }
}

TEST(Writer, FailuresOfTheOutputAndOfLineHeadersEndTheWriter) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = 2;
    picture.width = 1000;
    picture.height = 3000;
    ingrtest::MemoryOutput output;
    output.failAfterWrites = 1;  // the header goes; the first megabyte of rows does not
    const ingr_write_callbacks callbacks = output.Callbacks();
    ingr_writer* writer = nullptr;
    ingr_error error{};
    ASSERT_EQ(ingr_create_callbacks(&callbacks, &picture, &writer, &error), INGR_OK);
    const Bytes rows(1000 * 3000, 1);
    EXPECT_EQ(ingr_write_rows(writer, 3000, rows.data(), 1000, 0, &error), INGR_CANNOT_WRITE);
    EXPECT_STREQ(error.message, "the output cannot be written: the write callback failed");
    // The failure stays with the writer: later calls return the same status, even for a single row
    // that would otherwise be valid.
    EXPECT_EQ(ingr_write_rows(writer, 1, rows.data(), 1000, 0, &error), INGR_CANNOT_WRITE);
    EXPECT_EQ(ingr_finish(writer, &error), INGR_CANNOT_WRITE);
    EXPECT_FALSE(output.finished);

    // Type 10 with line headers asked for: a line of 40000 changes needs 80000 words.
    picture.data_type = 10;
    picture.width = 40000;
    picture.height = 2;
    picture.line_headers = INGR_LINE_HEADERS_ON;
    // Resets failAfterWrites as well as the bytes, so the next error can only come from the line
    // being coded.
    output = {};
    const ingr_write_callbacks again = output.Callbacks();
    ASSERT_EQ(ingr_create_callbacks(&again, &picture, &writer, &error), INGR_OK);
    Bytes line(40000);
    // Neighbouring pixels always differ, also where 255 wraps to 0, so each pixel is a run of its
    // own: 40000 runs of 2 words of 2 bytes make the 160000 bytes in the message.
    for (std::size_t x = 0; x < line.size(); ++x) line[x] = static_cast<std::uint8_t>(x);
    EXPECT_EQ(ingr_write_rows(writer, 1, line.data(), line.size(), 0, &error), INGR_OVER_LIMIT);
    EXPECT_STREQ(error.message,
                 "line 0 codes to 160000 bytes, more than a line header can announce");
    // The failed row does not free the writer, so it must still be ended; the first writer above
    // was ended by its failing ingr_finish.
    ingr_abandon(writer);
}

}  // namespace
