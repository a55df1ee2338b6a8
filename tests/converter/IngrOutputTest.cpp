// ingr-convert writing Intergraph files, run as a user runs it: TIFF and PNG inputs (made
// by the tool itself from the bundled samples, in stored order) and Intergraph inputs
// become Intergraph files of the type that fits them or of --type, tiled with --tiled, and
// read back through the library to the same samples, colour table, resolution and place on
// the map; the pictures a type does not hold, and the options that need an Intergraph
// output, are refused with their reasons.
#include <geotiff.h>
#include <geovalues.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "ingr/ingr.h"

namespace qztest {

namespace {

struct Read {
    ingr_info info{};
    std::vector<ingr_rgb> table;
    Bytes pixels;
    bool placed = false;
    double transform[6] = {};
};

Read ReadWithLibrary(const std::string& path) {
    Read read;
    ingr_image* image = nullptr;
    ingr_error error{};
    if (ingr_open_file(path.c_str(), nullptr, &image, &error) != INGR_OK) {
        ADD_FAILURE() << path << ": " << error.message;
        return read;
    }
    ingr_get_info(image, &read.info);
    read.table.resize(ingr_get_colour_table(image, nullptr, 0));
    ingr_get_colour_table(image, read.table.data(), static_cast<std::uint32_t>(read.table.size()));
    std::size_t rowBytes = 0;
    ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &rowBytes);
    read.pixels.resize(rowBytes * read.info.height);
    EXPECT_EQ(ingr_read_image(image, read.pixels.data(), rowBytes, 0, &error), INGR_OK);
    read.placed = ingr_get_geotransform(image, 0, read.transform) == 1;
    ingr_close(image);
    return read;
}

std::string Sample(const std::string& name) {
    return std::string(QZ_SOURCE_DIR) + "/samples/" + name;
}

struct RoundTrip {
    const char* name;
    const char* sample;
    const char* through;  // the picture format between: "tif" or "png"
    std::vector<std::string> options;
    std::uint32_t dataType;  // of the Intergraph file written
    std::uint32_t tileType;
};

const RoundTrip roundTrips[] = {
    {"bilevelTiff", "type24-group4.cit", "tif", {}, 24, 24},
    {"bilevelTiffAsRuns", "type24-group4.cit", "tif", {"--type", "9"}, 9, 9},
    {"bilevelPngTiled", "type24-group4.cit", "png", {"--tiled", "32"}, 65, 24},
    {"greyPng", "type02-grey.cot", "png", {}, 2, 2},
    {"greyTiffAsRuns", "type02-grey.cot", "tif", {"--type", "10"}, 10, 10},
    {"palettePng", "type02-palette-map.cot", "png", {}, 2, 2},
    {"paletteTiffByteRuns", "type02-palette-map.cot", "tif", {"--type", "29"}, 29, 29},
    {"colourPng", "type28-rgb-sunset.cot", "png", {}, 28, 28},
    {"colourTiffRuns", "type28-rgb-sunset.cot", "tif", {"--type", "27"}, 27, 27},
    {"sixteenBitPng", "type03-elevation.cot", "png", {}, 3, 3},
    {"thirtyTwoBitTiff", "type04-georeferenced.cot", "tif", {}, 4, 4},
    {"floatTiff", "type05-float-waves.cot", "tif", {}, 5, 5},
    {"doubleTiffTiled", "type06-double-heights.cot", "tif", {"--tiled", "16"}, 65, 6},
};

class IntergraphOutputs : public testing::TestWithParam<RoundTrip> {};

TEST_P(IntergraphOutputs, PictureComesBackAsItWasRead) {
    const RoundTrip& c = GetParam();
    ScratchFolder folder;
    const std::string picture = folder / (std::string("picture.") + c.through);
    const std::string written = folder / "written.cot";
    ToolRun run = RunTool({"--as-stored", Sample(c.sample), picture});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> arguments = c.options;
    arguments.push_back(picture);
    arguments.push_back(written);
    run = RunTool(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const Read original = ReadWithLibrary(Sample(c.sample));
    const Read read = ReadWithLibrary(written);
    EXPECT_EQ(read.info.data_type, c.dataType);
    EXPECT_EQ(read.info.tile_type, c.tileType);
    EXPECT_EQ(read.info.width, original.info.width);
    EXPECT_EQ(read.info.height, original.info.height);
    EXPECT_TRUE(read.pixels == original.pixels) << "the samples differ";
    EXPECT_EQ(read.info.dpi, original.info.dpi);
    // A TIFF colour map holds 256 entries whatever the file's table held: the first ones
    // are the table.
    ASSERT_GE(read.table.size(), original.table.size());
    if (original.table.empty()) {
        EXPECT_TRUE(read.table.empty());
    }
    for (std::size_t i = 0; i < original.table.size(); ++i) {
        EXPECT_EQ(read.table[i].red, original.table[i].red) << i;
        EXPECT_EQ(read.table[i].green, original.table[i].green) << i;
        EXPECT_EQ(read.table[i].blue, original.table[i].blue) << i;
    }
    // GeoTIFF in between: the same place on the map.
    if (std::string(c.through) == "tif") {
        ASSERT_EQ(read.placed, original.placed);
        for (int i = 0; i < 6 && read.placed; ++i)
            EXPECT_NEAR(read.transform[i], original.transform[i], 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, IntergraphOutputs, testing::ValuesIn(roundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& param) {
                             return std::string(param.param.name);
                         });

// A GeoTIFF input written by libgeotiff, its tiepoint a pixel's centre (PixelIsPoint) or
// corner (PixelIsArea, and no key at all): the Intergraph file's upper-left corner lies
// half a pixel up and left of a centre, at a corner as it is.
TEST(IntergraphOutputs, GeoTiffRasterTypeMovesThePlacement) {
    const ScratchFolder scratch;
    const struct {
        const char* name;
        int rasterType;  // 0: no key directory
        double cornerX, cornerY;
    } cases[] = {
        {"point", RasterPixelIsPoint, 995, 2005},
        {"area", RasterPixelIsArea, 1000, 2000},
        {"noKeys", 0, 1000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch / (std::string(c.name) + ".tif");
        TIFF* tiff = XTIFFOpen(input.c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 3u);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3u);
        const double scale[3] = {10, 10, 0};
        const double tiepoint[6] = {0, 0, 0, 1000, 2000, 0};
        TIFFSetField(tiff, TIFFTAG_GEOPIXELSCALE, 3, scale);
        TIFFSetField(tiff, TIFFTAG_GEOTIEPOINTS, 6, tiepoint);
        if (c.rasterType != 0) {
            GTIF* keys = GTIFNew(tiff);
            ASSERT_NE(keys, nullptr);
            GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
            GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, c.rasterType);
            GTIFWriteKeys(keys);
            GTIFFree(keys);
        }
        std::uint8_t rows[12] = {};
        TIFFWriteEncodedStrip(tiff, 0, rows, sizeof rows);
        XTIFFClose(tiff);
        const std::string output = scratch / (std::string(c.name) + ".cot");
        const ToolRun run = RunTool({input, output});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const Read read = ReadWithLibrary(output);
        ASSERT_TRUE(read.placed);
        // x = t0 + t1 col + t2 row, y = t3 + t4 col + t5 row, of pixel corners.
        EXPECT_NEAR(read.transform[0], c.cornerX, 1e-9);
        EXPECT_NEAR(read.transform[3], c.cornerY, 1e-9);
        EXPECT_NEAR(read.transform[1], 10, 1e-9);
        EXPECT_NEAR(read.transform[5], -10, 1e-9);
    }
}

// An Intergraph file to another type: stored rows, orientation, matrix and table kept.
TEST(IntergraphToIntergraph, KeepsTheStoredRowsAndTheHeader) {
    ScratchFolder folder;
    struct Case {
        const char* sample;
        std::vector<std::string> options;
        std::uint32_t dataType, tileType;
    };
    const Case cases[] = {
        {"type09-runlength.cot", {"--tiled", "64"}, 65, 24},
        {"type65-group4-rotated270.cit", {}, 24, 24},
        {"type02-bottom-first.cot", {"--type", "29", "--tiled", "20"}, 65, 29},
        {"type04-georeferenced.cot", {"--tiled", "8"}, 65, 4},
        {"type27-colour.rgb", {}, 28, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::string written = folder / (std::string(c.sample) + ".cit");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(Sample(c.sample));
        arguments.push_back(written);
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const Read original = ReadWithLibrary(Sample(c.sample));
        const Read read = ReadWithLibrary(written);
        EXPECT_EQ(read.info.data_type, c.dataType);
        EXPECT_EQ(read.info.tile_type, c.tileType);
        EXPECT_EQ(read.info.orientation, original.info.orientation);
        EXPECT_EQ(std::memcmp(read.info.matrix, original.info.matrix, sizeof read.info.matrix), 0);
        EXPECT_EQ(read.table.size(), original.table.size());
        EXPECT_TRUE(read.pixels == original.pixels) << "the stored samples differ";
    }
}

TEST(IntergraphOutputRefusals, SayWhatCannotBeWritten) {
    ScratchFolder folder;
    // A type that holds other pictures: the file fails, the run goes on.
    ToolRun run = RunTool({"--type", "2", Sample("type24-group4.cit"), folder / "a.cit"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("data type 2 (uncompressed 8-bit) does not hold a bilevel picture: "
                           "give --type 24 or 9"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(folder.Names().empty());
    // Usage errors: nothing is read or written.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } usage[] = {
        {{"--type", "32", Sample("type02-grey.cot"), folder / "b.cot"},
         "--type takes the Intergraph data type to write"},
        {{"--quality", "75", Sample("type02-grey.cot"), folder / "b.cot"},
         "--quality is the JPEG quality of --type 30 or 31"},
        {{"--type", "31", "--quality", "101", Sample("type28-rgb-sunset.cot"), folder / "b.cot"},
         "--quality takes the JPEG quality, 1 to 100, not \"101\""},
        {{"--tiled", "0", Sample("type02-grey.cot"), folder / "b.cot"},
         "--tiled takes the width and height of a tile, 1 to 65536"},
        {{"--type", "24", Sample("type24-group4.cit"), folder / "b.png"},
         "--type and --tiled choose the data type of Intergraph outputs, and the output is png"},
        {{"--info", "--tiled", "64", Sample("type02-grey.cot")}, "--type and --tiled do not go"},
    };
    for (const auto& u : usage) {
        run = RunTool(u.arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find(u.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(folder.Names().empty());
    // A TIFF or PNG does not become a PNG or TIFF here.
    run = RunTool({Sample("type02-grey.cot"), folder / "grey.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    run = RunTool({folder / "grey.png", folder / "grey.tif"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("not an Intergraph raster file"), std::string::npos) << run.err;
}

#if defined(QZ_HAVE_JPEG)
double Psnr(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    double squares = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    if (squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

// --type 30 and 31 write JPEG tiles, 256 pixels unless --tiled says otherwise, at the
// quality of --quality (30 without it): read back, the picture is close to the input's
// (these samples give 30 to 45 dB), and the quality is in the header.
TEST(IntergraphOutputs, JpegTilesAtTheQualityAsked) {
    ScratchFolder folder;
    const struct {
        const char* sample;
        const char* through;  // "" for the Intergraph file itself
        std::vector<std::string> options;
        std::uint32_t tileType, tileSize, quality;
    } cases[] = {
        {"type28-rgb-sunset.cot", "png", {"--type", "31"}, 31, 256, 30},
        {"type28-rgb-sunset.cot",
         "tif",
         {"--type", "31", "--quality", "75", "--tiled", "32"},
         31,
         32,
         75},
        {"type02-grey.cot", "tif", {"--type", "30", "--tiled", "16"}, 30, 16, 30},
        {"type65-jpeg-colour-tiles.cot", "", {"--type", "31", "--tiled", "64"}, 31, 64, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.options.back());
        std::string input = Sample(c.sample);
        if (*c.through != 0) {
            input = folder / (std::string("picture.") + c.through);
            const ToolRun run = RunTool({"--as-stored", "--force", Sample(c.sample), input});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
        }
        const std::string written = folder / "written.cot";
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--force", input, written});
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const Read original = ReadWithLibrary(Sample(c.sample));
        const Read read = ReadWithLibrary(written);
        EXPECT_EQ(read.info.data_type, 65u);
        EXPECT_EQ(read.info.tile_type, c.tileType);
        EXPECT_EQ(read.info.tile_size, c.tileSize);
        EXPECT_EQ(read.info.jpeg_quality, c.quality);
        EXPECT_EQ(read.info.jpeg_quality_stored, 1);
        EXPECT_GE(Psnr(read.pixels, original.pixels), 27);
    }
    // A palette's indices are not blurred.
    const ToolRun run =
        RunTool({"--type", "30", Sample("type02-palette-map.cot"), folder / "map.cot"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("data type 30 (JPEG grey) does not hold an 8-bit paletted picture: give "
                           "--type 2, 10 or 29"),
              std::string::npos)
        << run.err;
}
#endif

TEST(IntergraphOutputFiles, AnExistingOutputIsReplacedOnlyWithForce) {
    ScratchFolder folder;
    const std::string picture = folder / "scan.tif";
    const std::string written = folder / "scan.cit";
    ASSERT_EQ(RunTool({Sample("type24-group4.cit"), picture}).exitStatus, 0);
    ASSERT_EQ(RunTool({Sample("type02-grey.cot"), written}).exitStatus, 0);
    const Bytes before = ReadFileBytes(written);
    // The second name is an Intergraph file, but a TIFF only becomes one: it is the output.
    ToolRun run = RunTool({picture, written});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("exists already (--force replaces it)"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(written), before);
    run = RunTool({"--force", picture, written});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadWithLibrary(written).info.data_type, 24u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"scan.cit", "scan.tif"}));
    // Into a folder, named after the inputs.
    run = RunTool({"-o", folder / "out", "--tiled", "128", picture, Sample("type02-grey.cot")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadWithLibrary(folder / "out/scan.cot").info.tile_type, 24u);
    EXPECT_EQ(ReadWithLibrary(folder / "out/type02-grey.cot").info.tile_type, 2u);
}

}  // namespace

}  // namespace qztest
