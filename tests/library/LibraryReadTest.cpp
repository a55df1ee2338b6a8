// Reads through the C interface on built files: upright placement for every orientation,
// bilevel packed and as bytes, rows in bands forward and back against the whole image,
// tiles against the whole image, memory against file, damage of data cut short, and the
// arguments a read refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "LibraryHelpers.h"
#include "LineEncoders.h"
#include "TiledFileBuilder.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;
using ingrtest::Pixels;

// Builds small image files in memory, opens them through the C interface and compares what comes
// back with values known from how each file was made. Picture supplies the lines for the bilevel,
// band, cut-data and refusal tests: packed bits for types 9 and 24, otherwise one byte per sample
// with three bands for 27 and 28. Tables of cases drive the parameterised fixtures. A whole-image
// read in stored order is the reference for bands, tiles and the file on disk. Damage is asked for
// after the reads, because its line counts describe them.
qztest::SamplePicture Picture(std::uint16_t type, std::uint32_t width, std::uint32_t height) {
    qztest::SamplePicture picture{type, width, height, {}};
    const std::uint32_t bands = type == 27 || type == 28 ? 3 : 1;
    if (type == 9 || type == 24) {
        // Each packed line starts on a new byte, so a width of 13 takes 2 bytes and leaves 3
        // unused bits at 0.
        const std::uint32_t lineBytes = (width + 7) / 8;
        picture.lines.assign(std::size_t{lineBytes} * height, 0);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Row 0 sets x = 0, 3, 5, 8 and so on, which makes its first byte 0x94. The y term
                // shifts the pattern from row to row, so a swapped or mirrored line shows up.
                if ((x * 7 + y * 3) % 5 < 2) {
                    picture.lines[y * lineBytes + x / 8] |=
                        static_cast<std::uint8_t>(0x80u >> (x % 8));
                }
            }
        }
        return picture;
    }
    for (std::uint32_t i = 0; i < width * height * bands; ++i) {
        // The remainder keeps samples within 0 to 250, so 255 never occurs in a picture. The
        // cut-data test relies on this to tell white fill from real samples. Sample 7, for
        // example, is (259 + 1) % 251 = 9.
        picture.lines.push_back(static_cast<std::uint8_t>((i * 37 + i / 5) % 251));
    }
    return picture;
}

// Stored lines [1 2 3] and [4 5 6]; each orientation's upright picture as rows.
struct OrientationCase {
    // The values 0 to 3 swap width and height and 4 to 7 keep them. The row with 200 expects the
    // same picture as 4, so a value outside 0 to 7 reads as if the lines were already upright.
    std::uint8_t orientation;
    std::uint32_t width, height;
    // Row by row at the upright width: for orientation 0 the six values are three rows of two, 1
    // 4, 2 5 and 3 6.
    Bytes upright;
};

const OrientationCase orientationCases[] = {
    {4, 3, 2, {1, 2, 3, 4, 5, 6}}, {5, 3, 2, {3, 2, 1, 6, 5, 4}}, {6, 3, 2, {4, 5, 6, 1, 2, 3}},
    {7, 3, 2, {6, 5, 4, 3, 2, 1}}, {0, 2, 3, {1, 4, 2, 5, 3, 6}}, {1, 2, 3, {4, 1, 5, 2, 6, 3}},
    {2, 2, 3, {3, 6, 2, 5, 1, 4}}, {3, 2, 3, {6, 3, 5, 2, 4, 1}}, {200, 3, 2, {1, 2, 3, 4, 5, 6}},
};

class Orientations : public testing::TestWithParam<OrientationCase> {};

TEST_P(Orientations, UprightPlacesEveryPixel) {
    const OrientationCase& c = GetParam();
    const Bytes file = qztest::MakeUntiledFile({2, 3, 2, {1, 2, 3, 4, 5, 6}}, false, c.orientation);
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    const Pixels upright = ingrtest::ReadImage(image.get(), INGR_READ_UPRIGHT);
    EXPECT_EQ(upright.width, c.width);
    EXPECT_EQ(upright.height, c.height);
    EXPECT_EQ(upright.bytes, c.upright);
    // Without the upright flag the stored order must come back whatever the orientation says.
    EXPECT_EQ(ingrtest::ReadImage(image.get()).bytes, (Bytes{1, 2, 3, 4, 5, 6}));
}

// The map of each layout places every pixel's centre where the format's frame puts it: x to
// the right and y up in the upright picture, from the centre of the first stored pixel
// (value 1, found in the upright picture). A north-up matrix and a turned one, whose terms
// are all different, catch a swapped or mis-signed term.
TEST_P(Orientations, GeoTransformPlacesEveryPixelCentre) {
    const OrientationCase& c = GetParam();
    // Row-major 4 by 4 matrices. Terms 0, 1 and 3 give x and terms 4, 5 and 7 give y; the others
    // play no part in the expected positions.
    const double matrices[][16] = {
        {60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1},
        {3, 4, 0, 100, -4, 3, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& matrix : matrices) {
        SCOPED_TRACE("matrix m0 = " + std::to_string(matrix[0]));
        Bytes file = qztest::MakeUntiledFile({2, 3, 2, {1, 2, 3, 4, 5, 6}}, false, c.orientation);
        // The loop variable is a reference to an array, not a pointer, so sizeof is the full 128
        // bytes. The copy must come before the file is opened.
        std::memcpy(file.data() + 56, matrix, sizeof matrix);  // little-endian doubles
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ingr_get_georef_status(image.get()), INGR_GEOREF_OK);
        double stored[6];
        double upright[6];
        ASSERT_EQ(ingr_get_geotransform(image.get(), 0, stored), 1);
        ASSERT_EQ(ingr_get_geotransform(image.get(), INGR_READ_UPRIGHT, upright), 1);
        // Finds the pixel the matrix is anchored to. Orientation 3 has value 1 at index 5 of a
        // picture 2 wide, so c0 = 1 and r0 = 2.
        const auto first = std::find(c.upright.begin(), c.upright.end(), 1) - c.upright.begin();
        const double c0 = static_cast<double>(first % c.width);
        const double r0 = static_cast<double>(first / c.width);
        for (std::uint32_t r = 0; r < c.height; ++r) {
            for (std::uint32_t col = 0; col < c.width; ++col) {
                // Makes the value a stored index from 0, whose remainder and quotient by 3 are the
                // stored column and row. Value 6 becomes 5, which is column 2 of row 1.
                const std::uint32_t value = c.upright[r * c.width + col] - 1u;
                // Rows count down while y goes up, hence r0 - r. Both differences are taken in
                // double, so they can go negative without unsigned wrap. With orientation 3 and
                // the first matrix, upright pixel 0,0 has u = -1 and v = 2, giving x = 440630 and
                // y = 3751410.
                const double u = col - c0, v = r0 - r;
                const double x = matrix[0] * u + matrix[1] * v + matrix[3];
                const double y = matrix[4] * u + matrix[5] * v + matrix[7];
                // The transform counts from the outer corner of the first pixel, so centres lie at
                // half steps. For orientation 4 and the first matrix, x = 440690 at 0.5 means term
                // 0 is 440660, and y = 3751290 means term 3 is 3751320 with a row step of -60.
                const double ci = col + 0.5, rj = r + 0.5;
                const double si = value % 3 + 0.5, sj = value / 3 + 0.5;
                SCOPED_TRACE("upright pixel " + std::to_string(col) + "," + std::to_string(r));
                // The same ground position is asked of both transforms, once with upright and once
                // with stored coordinates, so an error in either layout fails by itself.
                EXPECT_NEAR(upright[0] + upright[1] * ci + upright[2] * rj, x, 1e-6);
                EXPECT_NEAR(upright[3] + upright[4] * ci + upright[5] * rj, y, 1e-6);
                EXPECT_NEAR(stored[0] + stored[1] * si + stored[2] * sj, x, 1e-6);
                EXPECT_NEAR(stored[3] + stored[4] * si + stored[5] * sj, y, 1e-6);
            }
        }
    }
}

// A matrix that cannot place the picture is not georeferencing: the status says why and
// no transform comes from it. Near the limits a matrix still maps.
TEST(LibraryReads, MatricesThatCannotMapGiveNoGeoTransform) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        // Named by their place in the 16-term matrix. A magnitude of 1e15 still maps and 2e15 does
        // not, with either sign. The singular row has no zero term, yet 60 * 1 - 30 * 2 = 0. The
        // zero-scale rows have a zero determinant too, so that status must win over singular
        // there.
        double m0, m1, m3, m4, m5, m7;
        ingr_georef_status status;
    } cases[] = {
        {60, 0, 440690, 0, 60, 3751290, INGR_GEOREF_OK},
        {1e15, 0, -1e15, 0, 1e-6, 1e15, INGR_GEOREF_OK},
        {0, 0, 440690, 0, 0, 3751290, INGR_GEOREF_ZERO_SCALE},
        {60, 0, 440690, 0, 0, 3751290, INGR_GEOREF_ZERO_SCALE},
        {0, 60, 440690, 0, 0, 3751290, INGR_GEOREF_ZERO_SCALE},
        {60, 30, 440690, 2, 1, 3751290, INGR_GEOREF_SINGULAR},
        {nan, 0, 440690, 0, 60, 3751290, INGR_GEOREF_NOT_FINITE},
        {60, 0, infinity, 0, 60, 3751290, INGR_GEOREF_NOT_FINITE},
        {60, 0, 440690, 0, 60, -2e15, INGR_GEOREF_OUT_OF_RANGE},
        {2e15, 0, 440690, 0, 60, 3751290, INGR_GEOREF_OUT_OF_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.status)) + " " + std::to_string(c.m0) + " " +
                     std::to_string(c.m5));
        Bytes file = qztest::MakeUntiledFile({2, 3, 2, {1, 2, 3, 4, 5, 6}}, false);
        const double matrix[16] = {c.m0, c.m1, 0, c.m3, c.m4, c.m5, 0, c.m7,
                                   0,    0,    1, 0,    0,    0,    0, 1};
        std::memcpy(file.data() + 56, matrix, sizeof matrix);
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ingr_get_georef_status(image.get()), c.status);
        // The 7s are a marker: a refused call must return 0 and leave the caller's array as it
        // was.
        double transform[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(ingr_get_geotransform(image.get(), 0, transform), c.status == INGR_GEOREF_OK);
        if (c.status != INGR_GEOREF_OK) {
            EXPECT_EQ(transform[0], 7.0) << "left untouched";
            EXPECT_NE(std::string(ingr_georef_status_text(c.status)), "");
        }
    }
}

// A file as the builder makes it reports that it has no georeferencing, which is a different
// status from the zero-scale one given to a matrix that has offsets but no scale. A null image
// also returns 0.
TEST(LibraryReads, NoGeoTransformWithoutAMatrix) {
    const Image image =
        ingrtest::OpenBytes(qztest::MakeUntiledFile({2, 3, 2, {1, 2, 3, 4, 5, 6}}, false));
    ASSERT_NE(image, nullptr);
    double transform[6] = {};
    EXPECT_EQ(ingr_get_geotransform(image.get(), 0, transform), 0);
    EXPECT_EQ(ingr_get_geotransform(nullptr, 0, transform), 0);
    EXPECT_EQ(ingr_get_georef_status(image.get()), INGR_GEOREF_NONE);
}

INSTANTIATE_TEST_SUITE_P(Library, Orientations, testing::ValuesIn(orientationCases),
                         [](const testing::TestParamInfo<OrientationCase>& param) {
                             // The number is promoted to int and printed as digits. GoogleTest
                             // needs each suffix to be unique, so two rows may not share an
                             // orientation.
                             return "orientation" + std::to_string(param.param.orientation);
                         });

// The leftmost pixel is the highest bit of its byte: x = 10 is byte 1 shifted right by 5. The
// caller keeps x below rowBytes * 8.
bool PackedBit(const Pixels& packed, std::uint32_t x, std::uint32_t y) {
    return ((packed.bytes[y * packed.rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0;
}

// A bilevel picture 13 wide (bytes end mid-way) in every orientation: one byte per pixel
// equals the same 0/1 values stored as 8-bit; packed rows hold the same bits with the unused
// ones 0.
TEST(LibraryReads, BilevelPackedAndBytesInEveryOrientation) {
    const qztest::SamplePicture bits = Picture(24, 13, 5);
    qztest::SamplePicture grey{2, 13, 5, {}};
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 13; ++x) {
            // The 2 is the packed line length for 13 pixels and must change along with the width.
            grey.lines.push_back((bits.lines[y * 2 + x / 8] >> (7 - x % 8)) & 1);
        }
    }
    for (std::uint8_t orientation = 0; orientation < 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes bilevelFile = qztest::MakeUntiledFile(bits, false, orientation);
        const Bytes greyFile = qztest::MakeUntiledFile(grey, false, orientation);
        const Image bilevel = ingrtest::OpenBytes(bilevelFile);
        const Image reference = ingrtest::OpenBytes(greyFile);
        ASSERT_NE(bilevel, nullptr);
        ASSERT_NE(reference, nullptr);
        const Pixels expected = ingrtest::ReadImage(reference.get(), INGR_READ_UPRIGHT);
        const Pixels bytes = ingrtest::ReadImage(bilevel.get(), INGR_READ_UPRIGHT);
        EXPECT_EQ(bytes.bytes, expected.bytes);
        const Pixels packed =
            ingrtest::ReadImage(bilevel.get(), INGR_READ_UPRIGHT | INGR_READ_PACKED_BITS);
        // The upright width is 5 for orientations 0 to 3 and 13 for the rest, so a packed row is 1
        // or 2 bytes.
        ASSERT_EQ(packed.rowBytes, (expected.width + 7) / 8);
        for (std::uint32_t y = 0; y < expected.height; ++y) {
            // Runs on to the end of the last byte so that the unused bits are checked as well. The
            // width test comes first in the condition below, which keeps those positions from
            // picking up a pixel of the next row.
            for (std::uint32_t x = 0; x < packed.rowBytes * 8; ++x) {
                const bool want = x < expected.width && expected.bytes[y * expected.width + x] == 1;
                ASSERT_EQ(PackedBit(packed, x, y), want) << "x " << x << " y " << y;
            }
        }
    }
}

struct FileCase {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. The file is built when
    // its test runs, not when the table is set up.
    Bytes (*make)();
};

// 50 by 37 in tiles of 16 gives 4 columns and 3 rows. Neither side is a multiple of 16, so the
// last column is 2 wide and the last row 5 high.
Bytes TiledGrey() {
    return qztest::RawTiledPicture(
               [](std::uint32_t x, std::uint32_t y) {
                   return static_cast<std::uint8_t>(x * 3 + y * 7);
               },
               50, 37, 16)
        .Build();
}

const FileCase fileCases[] = {
    {"type2", [] { return qztest::MakeUntiledFile(Picture(2, 21, 17), false); }},
    {"type9_line_headers", [] { return qztest::MakeUntiledFile(Picture(9, 21, 17), true); }},
    {"type10_line_headers", [] { return qztest::MakeUntiledFile(Picture(10, 21, 17), true); }},
    {"type24", [] { return qztest::MakeUntiledFile(Picture(24, 21, 17), false); }},
    {"type27", [] { return qztest::MakeUntiledFile(Picture(27, 21, 17), false); }},
    {"type28", [] { return qztest::MakeUntiledFile(Picture(28, 21, 17), false); }},
    {"type29", [] { return qztest::MakeUntiledFile(Picture(29, 21, 17), false); }},
    {"tiled_grey", TiledGrey},
};

class Files : public testing::TestWithParam<FileCase> {};

// Rows read in bands, forward and from the end back, equal the whole image; so does the
// same file read from disk.
TEST_P(Files, RowsInBandsEqualTheWholeImage) {
    const Bytes file = GetParam().make();
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    const Pixels whole = ingrtest::ReadImage(image.get());
    // An empty image would let the comparisons below pass without checking anything.
    ASSERT_FALSE(whole.bytes.empty());
    // None of 3, 7 and 16 divides a height of 17 or 37, so those bands end in a short one. The
    // last value reads everything in a single call.
    for (const std::uint32_t band : {1u, 3u, 7u, 16u, whole.height}) {
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE("band " + std::to_string(band) + (backwards ? " backwards" : ""));
            // Five spare bytes per row prove that the reader steps by the stride it is given and
            // not by the row length. The comparison below skips them.
            const std::size_t stride = whole.rowBytes + 5;
            Bytes rows(stride * whole.height, 0xA5);
            const std::uint32_t bands = (whole.height + band - 1) / band;
            for (std::uint32_t i = 0; i < bands; ++i) {
                // Backwards, the short band is read first: 17 rows in bands of 7 start at 14, 7
                // and 0, with counts 3, 7 and 7. This makes the reader go back to lines before
                // those it has just read.
                const std::uint32_t first = (backwards ? bands - 1 - i : i) * band;
                const std::uint32_t count = std::min(band, whole.height - first);
                ingr_error error{};
                ASSERT_EQ(ingr_read_rows(image.get(), first, count, rows.data() + first * stride,
                                         stride, 0, &error),
                          INGR_OK)
                    << error.message;
            }
            for (std::uint32_t y = 0; y < whole.height; ++y) {
                ASSERT_EQ(0, std::memcmp(rows.data() + y * stride,
                                         whole.bytes.data() + y * whole.rowBytes, whole.rowBytes))
                    << "row " << y;
            }
        }
    }
    // One image served all the passes, so going back and reading again must not be recorded as
    // damage.
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
    EXPECT_EQ(damage.lines_decoded, damage.lines_read);

    const ingrtest::TemporaryFile onDisk("file.cot", file);
    const Image fromFile = ingrtest::OpenPath(onDisk.Path());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(ingrtest::ReadImage(fromFile.get()).bytes, whole.bytes);
}

INSTANTIATE_TEST_SUITE_P(Library, Files, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase>& param) {
                             return std::string(param.param.name);
                         });

// Every tile, edge tiles clipped, is the matching part of the whole image.
TEST(LibraryReads, TilesAreTheirPartOfTheImage) {
    const Bytes file = TiledGrey();
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    const Pixels whole = ingrtest::ReadImage(image.get());
    for (std::uint32_t row = 0; row < 3; ++row) {
        for (std::uint32_t column = 0; column < 4; ++column) {
            SCOPED_TRACE("tile " + std::to_string(column) + ", " + std::to_string(row));
            const std::uint32_t width = std::min(16u, 50 - column * 16);
            const std::uint32_t height = std::min(16u, 37 - row * 16);
            // Rows stay 16 bytes apart even in the 2-wide column, but only the clipped number of
            // rows is allocated. A bottom tile gets 80 bytes, so the reader must not write rows
            // below the picture.
            Bytes tile(16 * height, 0xA5);
            ASSERT_EQ(ingr_read_tile(image.get(), column, row, tile.data(), 16, 0, nullptr),
                      INGR_OK);
            for (std::uint32_t y = 0; y < height; ++y) {
                // In tile 3, 2 the last row starts at (32 + 4) * 50 + 48 = 1848, and its 2 bytes
                // end exactly at the image's 1850.
                ASSERT_EQ(
                    0, std::memcmp(tile.data() + y * 16,
                                   whole.bytes.data() + (row * 16 + y) * 50 + column * 16, width));
            }
        }
    }
    Bytes tile(256);
    ingr_error error{};
    // Columns run from 0 to 3, so 4 is the first one refused. The next call fails on its stride,
    // one byte short of a 16-wide tile.
    EXPECT_EQ(ingr_read_tile(image.get(), 4, 0, tile.data(), 16, 0, &error), INGR_INVALID_ARGUMENT);
    EXPECT_EQ(ingr_read_tile(image.get(), 0, 0, tile.data(), 15, 0, &error), INGR_INVALID_ARGUMENT);

    const Bytes untiledFile = qztest::MakeUntiledFile(Picture(2, 8, 8), false);
    const Image untiled = ingrtest::OpenBytes(untiledFile);
    // The buffer and stride would do for a tile of 16, so the refusal comes from the file having
    // no tiles.
    EXPECT_EQ(ingr_read_tile(untiled.get(), 0, 0, tile.data(), 16, 0, &error),
              INGR_INVALID_ARGUMENT);
}

struct CutCase {
    const char* name;
    std::uint16_t type;
    std::uint8_t white;  // of a sample the file no longer holds
};

const CutCase cutCases[] = {{"type2", 2, 255}, {"type28", 28, 255}, {"type29", 29, 255}};

class CutShort : public testing::TestWithParam<CutCase> {};

// Data that ends after 12 of 20 lines: those 12 read whole, the rest white, and the damage
// says where.
TEST_P(CutShort, ReadsWhatIsThereAndSaysWhereItEnds) {
    const CutCase& c = GetParam();
    const qztest::SamplePicture picture = Picture(c.type, 10, 20);
    Bytes whole = qztest::MakeUntiledFile(picture, false);
    // Cut at the end of line 12's coded bytes: encode 12 lines alone.
    qztest::SamplePicture first12 = picture;
    first12.height = 12;
    // The size is a multiple of 20, so dividing first is exact: type 28 has 600 bytes, of which
    // 360 remain.
    first12.lines.resize(picture.lines.size() / 20 * 12);
    // Keeps one byte more than the 12-line file has. Whatever that byte holds, the line after the
    // twelfth must still come back wholly white.
    whole.resize(qztest::MakeUntiledFile(first12, false).size() + 1);
    const Image image = ingrtest::OpenBytes(whole);
    ASSERT_NE(image, nullptr);
    const Pixels pixels = ingrtest::ReadImage(image.get());
    // The picture's lines have no padding, so this comparison also requires rows to be returned
    // without any.
    const std::size_t wholeBytes = pixels.rowBytes * 12;
    EXPECT_EQ(0, std::memcmp(pixels.bytes.data(), picture.lines.data(), wholeBytes));
    for (std::size_t i = wholeBytes; i < pixels.bytes.size(); ++i) {
        ASSERT_EQ(pixels.bytes[i], c.white) << "byte " << i;
    }
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_END_OF_DATA);
    // Lines count from 0, so 12 is the thirteenth line, the first one missing. The lines read
    // include those filled with white, which is why that count is 20 while only 12 were decoded.
    EXPECT_EQ(damage.line, 12u);
    EXPECT_EQ(damage.lines_decoded, 12u);
    EXPECT_EQ(damage.lines_read, 20u);
    EXPECT_STREQ(damage.description, "data ends at line 12 of 20");
}

INSTANTIATE_TEST_SUITE_P(Library, CutShort, testing::ValuesIn(cutCases),
                         [](const testing::TestParamInfo<CutCase>& param) {
                             return std::string(param.param.name);
                         });

// Calls that cannot be right are refused before the buffer is touched.
TEST(LibraryReads, RefusedArguments) {
    const Bytes file = qztest::MakeUntiledFile(Picture(2, 8, 4), false);
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    Bytes buffer(64, 0xA5);
    struct Call {
        const char* name;
        ingr_status status;
    };
    // The calls run while this array is being filled, in order, and the loop below only checks
    // their results. Each changes one thing in a request for an 8 by 4 image. The huge stride
    // fails because its product with the row count does not fit in size_t. Starting at row 5 is
    // refused even for no rows.
    const Call calls[] = {
        {"null image", ingr_read_image(nullptr, buffer.data(), 8, 0, nullptr)},
        {"null buffer", ingr_read_image(image.get(), nullptr, 8, 0, nullptr)},
        {"short stride", ingr_read_image(image.get(), buffer.data(), 7, 0, nullptr)},
        {"unknown flag", ingr_read_image(image.get(), buffer.data(), 8, 64, nullptr)},
        {"stride overflows", ingr_read_image(image.get(), buffer.data(), SIZE_MAX / 2, 0, nullptr)},
        {"rows past the end", ingr_read_rows(image.get(), 3, 2, buffer.data(), 8, 0, nullptr)},
        {"first row past the end", ingr_read_rows(image.get(), 5, 0, buffer.data(), 8, 0, nullptr)},
        {"rows upright",
         ingr_read_rows(image.get(), 0, 1, buffer.data(), 8, INGR_READ_UPRIGHT, nullptr)},
        {"layout of null",
         ingr_get_layout(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"info of null", ingr_get_info(image.get(), nullptr)},
        {"damage of null", ingr_get_damage(nullptr, nullptr)},
    };
    for (const Call& call : calls) EXPECT_EQ(call.status, INGR_INVALID_ARGUMENT) << call.name;
    // Checked once for all the calls above, so a single write by any of them fails here.
    EXPECT_EQ(buffer, Bytes(64, 0xA5));
    ingr_error error{};
    EXPECT_EQ(ingr_read_rows(image.get(), 3, 2, buffer.data(), 8, 0, &error),
              INGR_INVALID_ARGUMENT);
    EXPECT_EQ(error.status, INGR_INVALID_ARGUMENT);
    EXPECT_STRNE(error.message, "");
    // Starting exactly at the height with no rows is an allowed empty read, unlike row 5 above.
    // Code that loops over bands may therefore end on it.
    EXPECT_EQ(ingr_read_rows(image.get(), 4, 0, buffer.data(), 8, 0, &error), INGR_OK);
}

}  // namespace
