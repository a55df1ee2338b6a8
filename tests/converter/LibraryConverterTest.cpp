// ingr-convert through the reader library, run as a user runs it: every data type converted
// with its sample format, colour tables as palettes, upright against --as-stored, GeoTIFF
// tags and world files, damaged files converted and counted, --check and --info --json.
// Inputs are built here (uncompressed types, whose bytes are the picture), the bundled
// samples, and the real samples when ../shared/samples is there.
#include <geovalues.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "FormatWriters.h"
#include "G4Encoder.h"
#include "IngrFileBuilder.h"
#include "LibrarySource.h"
#if defined(QZ_HAVE_JPEG)
#include "JpegTiles.h"
#endif
#include "RawOutputs.h"
#include "ToolRunner.h"
#include "ingr/ingr.h"

namespace qztest {

namespace {

// An uncompressed file: `lines` holds the stored lines one after another.
struct BuiltFile {
    std::uint16_t dataType = 2;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t orientation = 4;
    Bytes lines;
    std::vector<double> matrix;          // 16 values, or none
    std::vector<std::uint32_t> palette;  // Environ-V entries 0xRRGGBB, or none
    double minimum = 0, maximum = 0;     // stored as 32-bit integers for type 4
};

// Overwrites 8 bytes in place and never grows the buffer, so the header must have its full length
// before this is called.
void PutDouble(Bytes& bytes, std::size_t at, double value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);  // little-endian machines only
}

BuiltFile File(std::uint16_t dataType, std::uint32_t width, std::uint32_t height,
               std::uint8_t orientation) {
    BuiltFile f;
    f.dataType = dataType;
    f.width = width;
    f.height = height;
    f.orientation = orientation;
    return f;
}

// Lets the builder make the header, cuts the result to the header length, patches in what the
// builder is not given (table entries, matrix, extremes) and appends the stored lines last. The
// patches use fixed offsets from the start of the file, so they do not depend on the data.
Bytes Build(const BuiltFile& f) {
    IngrFileBuilder builder;
    builder.dataTypeCode = f.dataType;
    builder.pixelsPerLine = f.width;
    builder.numberOfLines = f.height;
    builder.scanlineOrientation = f.orientation;
    Bytes table;
    if (!f.palette.empty()) {
        // Environ-V entries after the second header block: slot, then 16-bit levels whose
        // high byte is the 8-bit intensity.
        builder.colorTableType = 2;
        for (std::size_t i = 0; i < f.palette.size(); ++i) {
            PutLE16(table, static_cast<std::uint16_t>(i));
            for (const int shift : {16, 8, 0}) {
                // Red, green, blue in that order, each moved to the high byte: 0x03 is stored as
                // 0x0300.
                PutLE16(table, static_cast<std::uint16_t>(((f.palette[i] >> shift) & 0xFF) << 8));
            }
        }
        // Rounds up to whole 512-byte blocks. 2 entries of 8 bytes make 16 and grow to 512; 256
        // entries make 2048 and stay.
        table.resize((table.size() + 511) / 512 * 512);
        // Counts the 16-bit words after the first 4 bytes of the file, with two header blocks and
        // the table: for 256 entries (1024 + 2048 - 4) / 2 = 1534. It has to be set before Build
        // and HeaderLength are called.
        builder.wordsToFollow = static_cast<std::int16_t>((1024 + table.size() - 4) / 2);
    }
    Bytes file = builder.Build();
    Bytes data = f.lines;
    // Whatever the builder puts behind the header is dropped here, so that only f.lines follows
    // it.
    file.resize(builder.HeaderLength());
    if (!table.empty()) {
        std::copy(table.begin(), table.end(), file.begin() + 1024);
        // The number of entries lies in the second header block, at byte 536. It counts the real
        // entries, not the padding.
        PutLE32At(file, 512 + 24, static_cast<std::uint32_t>(f.palette.size()));
    }
    // 16 doubles row by row fill bytes 56 to 183; with an empty matrix the builder's own bytes
    // stay.
    for (std::size_t i = 0; i < f.matrix.size(); ++i) PutDouble(file, 56 + 8 * i, f.matrix[i]);
    // A maximum of 0 stands for "no extremes given", so a test that wants a minimum stored must
    // also set a maximum other than 0.
    if (f.maximum != 0) {
        PutLE32At(file, 492, static_cast<std::uint32_t>(f.minimum));
        PutLE32At(file, 500, static_cast<std::uint32_t>(f.maximum));
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Stored lines of a recognisable pattern: no two lines alike.
Bytes Pattern(std::size_t lineBytes, std::uint32_t height) {
    Bytes lines(lineBytes * height);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = static_cast<std::uint8_t>((i * 7 + i / lineBytes * 13 + 3) & 0xFF);
    }
    return lines;
}

// Copies whole lines from the end to the start while keeping the bytes within each line in order:
// 65 bytes in lines of 13 give 52 to 64 first, then 39 to 51. The loop test keeps the unsigned
// position from wrapping below 0. lineBytes must not be 0, or the loop would not end.
Bytes ReversedLines(const Bytes& lines, std::size_t lineBytes) {
    Bytes reversed;
    for (std::size_t at = lines.size(); at >= lineBytes; at -= lineBytes) {
        reversed.insert(reversed.end(), lines.begin() + static_cast<std::ptrdiff_t>(at - lineBytes),
                        lines.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return reversed;
}

std::filesystem::path Sample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
}

std::filesystem::path RealSample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / ".." / "shared" / "samples" / name;
}

// An empty name gives the folder itself. A folder that does not exist gives false rather than an
// exception, so tests can use this to skip.
bool RealSamplesThere() {
    return std::filesystem::is_directory(RealSample(""));
}

// Each uncompressed sample type converted to TIFF: bits, bands and sample format as the
// library reports them, bytes equal to the stored lines (upright: reversed for a file
// stored bottom first), and the same for PNG where PNG holds the samples.
TEST(LibraryConverter, EveryUncompressedTypeKeepsItsSamples) {
    // In each row bytesPerPixel * 8 equals bits * bands, as in type 28 with 3 bytes for 3 bands of
    // 8 bits. pngHolds speaks only of the size and number of samples; whether they are unsigned is
    // asked of the tool below.
    const struct {
        std::uint16_t type;
        int bytesPerPixel;
        int bits;
        int bands;
        bool pngHolds;
    } types[] = {
        {2, 1, 8, 1, true},   {3, 2, 16, 1, true},  {4, 4, 32, 1, false},
        {5, 4, 32, 1, false}, {6, 8, 64, 1, false}, {28, 3, 8, 3, true},
    };
    const ScratchFolder scratch;
    for (const auto& t : types) {
        for (const std::uint8_t orientation : {std::uint8_t{4}, std::uint8_t{6}}) {
            for (const bool asStored : {false, true}) {
                SCOPED_TRACE("type " + std::to_string(t.type) + ", orientation " +
                             std::to_string(orientation) + (asStored ? ", as stored" : ""));
                // 13 by 5 pixels: with two different odd sides, swapped dimensions or lines padded
                // to an even length cannot pass unnoticed.
                BuiltFile f = File(t.type, 13, 5, orientation);
                const std::size_t lineBytes =
                    std::size_t{13} * static_cast<unsigned>(t.bytesPerPixel);
                f.lines = Pattern(lineBytes, 5);
                const std::string input = scratch / "in.cot";
                WriteFileBytes(input, Build(f));
                // Only a file stored bottom first and converted upright changes its line order.
                // With --as-stored, or with orientation 4, the output must equal the stored bytes.
                const Bytes want =
                    orientation == 6 && !asStored ? ReversedLines(f.lines, lineBytes) : f.lines;
                const ToolRun info = RunTool({"--info", "--json", input});
                ASSERT_EQ(info.exitStatus, 0) << info.err;
                // The report is an array with one object per input, even for a single file.
                const nlohmann::json facts = nlohmann::json::parse(info.out)[0];
                const std::string format = facts["sampleFormat"];
                // The expected tag comes from what --info says about the same file, so this checks
                // that the report and the TIFF agree. The table above does not fix the sample
                // format itself.
                const int tiffFormat = format == "float"    ? SAMPLEFORMAT_IEEEFP
                                       : format == "signed" ? SAMPLEFORMAT_INT
                                                            : SAMPLEFORMAT_UINT;
                for (const std::string extension : {".tif", ".png"}) {
                    const std::string output = scratch / ("out" + extension);
                    // The scratch folder outlives the loops and the output names repeat, so later
                    // rounds meet the files of earlier ones; hence --force.
                    std::vector<std::string> words = {input, output, "--force"};
                    if (asStored) words.push_back("--as-stored");
                    const ToolRun run = RunTool(words);
                    // TIFF takes every type. PNG needs both a fitting sample size and unsigned
                    // samples, so a type marked true in the table can still be refused when the
                    // tool reports it as signed.
                    const bool holds = extension == ".tif" || (t.pngHolds && format == "unsigned");
                    if (!holds) {
                        EXPECT_EQ(run.exitStatus, 1);
                        EXPECT_NE(run.err.find("PNG holds no"), std::string::npos) << run.err;
                        // Nothing is read back after a refusal, since an out.png found here could
                        // only come from an earlier round.
                        continue;
                    }
                    ASSERT_EQ(run.exitStatus, 0) << run.err;
                    const RawPicture have =
                        extension == ".tif" ? ReadRawTiff(output) : ReadRawPng(output);
                    ASSERT_EQ(have.error, "");
                    EXPECT_EQ(have.bitsPerSample, t.bits);
                    EXPECT_EQ(have.samplesPerPixel, t.bands);
                    if (extension == ".tif") {
                        EXPECT_EQ(have.sampleFormat, tiffFormat);
                    }
                    // Compared byte by byte, so samples of more than 8 bits must come back in the
                    // stored byte order too.
                    EXPECT_EQ(have.rows, want);
                }
            }
        }
    }
}

// Colour tables become palettes: an 8-bit table as it is, the table of a bilevel file as a
// 1-bit palette of its first two entries; without a table a bilevel picture is 1 = black.
// Sets INGR_THREADS for the tool's runs while it lives.
class ThreadsSetting {
public:
    explicit ThreadsSetting(const char* value) { ::setenv("INGR_THREADS", value, 1); }
    ~ThreadsSetting() { ::unsetenv("INGR_THREADS"); }
    ThreadsSetting(const ThreadsSetting&) = delete;
    ThreadsSetting& operator=(const ThreadsSetting&) = delete;
};

std::uint32_t StripCount(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return 0;
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    TIFFClose(tiff);
    return strips;
}

// Strips coded on several threads give the very file that one thread writes: Group 4 and
// Deflate strips, of pictures stored top first and bottom first (whose strips are written
// last first), a last strip shorter than the others.
TEST(LibraryConverter, StripsCodedOnSeveralThreadsGiveTheFileOfOne) {
    ScratchFolder folder;
    const std::uint32_t bilevelWidth = 2000, bilevelHeight = 1100;
    IngrFileBuilder bilevel;
    bilevel.dataTypeCode = 24;
    bilevel.pixelsPerLine = bilevelWidth;
    bilevel.numberOfLines = bilevelHeight;
    bilevel.scanlineOrientation = 4;
    bilevel.data =
        EncodeG4(Pattern(bilevelWidth / 8, bilevelHeight), bilevelWidth, bilevelHeight);
    WriteFileBytes(folder / "bilevel.cot", bilevel.Build());
    BuiltFile grey = File(2, 1000, 333, 6);
    grey.lines = Pattern(1000, 333);
    WriteFileBytes(folder / "grey.cot", Build(grey));
    BuiltFile colour = File(27 + 1, 700, 250, 4);  // type 28: 8-bit red, green, blue
    colour.lines = Pattern(3 * 700, 250);
    WriteFileBytes(folder / "colour.cot", Build(colour));
    for (const std::string name : {"bilevel", "grey", "colour"}) {
        SCOPED_TRACE(name);
        const std::string input = folder / (name + ".cot");
        for (const char* threads : {"1", "5"}) {
            const ThreadsSetting setting(threads);
            const ToolRun run =
                RunTool({input, folder / (name + ".threads" + threads + ".tif")});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
        }
        const std::string one = folder / (name + ".threads1.tif");
        ASSERT_GT(StripCount(one), 3u);
        EXPECT_EQ(ReadFileBytes(one), ReadFileBytes(folder / (name + ".threads5.tif")));
    }
}

// The library's whole upright picture of `path`: rows top first, bilevel packed.
Bytes LibraryUprightRows(const std::string& path, bool bilevel) {
    ingr_image* image = nullptr;
    if (ingr_open_file(path.c_str(), nullptr, &image, nullptr) != INGR_OK) return {};
    const unsigned flags = INGR_READ_UPRIGHT | (bilevel ? INGR_READ_PACKED_BITS : 0u);
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    Bytes rows;
    if (ingr_get_layout(image, flags, nullptr, &height, nullptr, nullptr, &rowBytes) == INGR_OK) {
        rows.resize(rowBytes * height);
        if (ingr_read_image(image, rows.data(), rowBytes, flags, nullptr) != INGR_OK) rows.clear();
    }
    ingr_close(image);
    return rows;
}

RawPicture ReadRaw(const std::string& path) {
    if (path.ends_with(".tif")) return ReadRawTiff(path);
    return path.ends_with(".png") ? ReadRawPng(path) : ReadRawBmp(path);
}

// Every orientation, an unknown one included (read as stored), gives the library's upright
// picture, in several strips: bilevel rows whose last byte is part full, 8-bit and 3-byte
// pixels, through TIFF, BMP and (grey and colour) PNG.
TEST(LibraryConverter, EveryOrientationGivesTheUprightPicture) {
    ScratchFolder folder;
    const std::uint32_t bilevelWidth = 2001, bilevelHeight = 700;
    const Bytes bilevelLines = Pattern((bilevelWidth + 7) / 8, bilevelHeight);
    for (const int orientationValue : {0, 1, 2, 3, 4, 5, 6, 7, 255}) {
        const auto orientation = static_cast<std::uint8_t>(orientationValue);
        IngrFileBuilder bilevel;
        bilevel.dataTypeCode = 24;
        bilevel.pixelsPerLine = bilevelWidth;
        bilevel.numberOfLines = bilevelHeight;
        bilevel.scanlineOrientation = orientation;
        bilevel.data = EncodeG4(bilevelLines, bilevelWidth, bilevelHeight);
        BuiltFile grey = File(2, 1001, 150, orientation);
        grey.lines = Pattern(1001, 150);
        BuiltFile colour = File(28, 301, 90, orientation);
        colour.lines = Pattern(3 * 301, 90);
        const std::vector<std::pair<std::string, Bytes>> files = {
            {"bilevel", bilevel.Build()}, {"grey", Build(grey)}, {"colour", Build(colour)}};
        for (const auto& [name, bytes] : files) {
            const std::string input =
                folder / (name + ".orientation" + std::to_string(orientation) + ".cot");
            WriteFileBytes(input, bytes);
            SCOPED_TRACE(input);
            const Bytes want = LibraryUprightRows(input, name == "bilevel");
            ASSERT_FALSE(want.empty());
            for (const std::string extension : {".tif", ".png", ".bmp"}) {
                if (extension == ".png" && name == "bilevel") continue;
                const std::string output = input + extension;
                const ToolRun run = RunTool({input, output});
                ASSERT_EQ(run.exitStatus, 0) << run.err;
                const RawPicture picture = ReadRaw(output);
                ASSERT_TRUE(picture.error.empty()) << picture.error;
                EXPECT_EQ(picture.rows, want) << extension;
            }
        }
    }
}

// A large turned picture: as TIFF, tiles turned out of runs of stored lines in one pass; as
// PNG, several passes of output rows (32 MiB each), each reading the stored lines in several
// pieces (8 MiB). Either way the library's picture.
TEST(LibraryConverter, ALargeTurnedPictureIsTheUprightOne) {
    ScratchFolder folder;
    BuiltFile grey = File(2, 7000, 5000, 1);  // 5000 columns of 7000 rows: 35 MB
    grey.lines = Pattern(7000, 5000);
    const std::string input = folder / "turned.cot";
    WriteFileBytes(input, Build(grey));
    grey.lines = Bytes{};
    const Bytes want = LibraryUprightRows(input, false);
    for (const std::string extension : {".tif", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string output = folder / ("turned" + extension);
        const ToolRun run = RunTool({input, output});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const RawPicture picture = extension == ".tif" ? ReadRawTiff(output) : ReadRawPng(output);
        ASSERT_TRUE(picture.error.empty()) << picture.error;
        EXPECT_EQ(picture.width, 5000u);
        EXPECT_EQ(picture.height, 7000u);
        EXPECT_TRUE(picture.rows == want);
    }
}

// A picture stored as columns goes to BMP and PNG a band of columns at a time, each band as
// few columns as the turn takes (512 at 1 bit, 128 at 8, 64 at 24): three bands, the last
// part full and not a whole byte at 1 bit, BMP rows padded, read in the file's order
// whichever way the columns go; a picture all 0, and one cut short whose rest is white.
// Every orientation that turns gives the library's upright picture, and PNG's spool beside
// the output is gone once the output is written.
TEST(LibraryConverter, TurnedPicturesInManyBandsAreTheUprightOnes) {
    ScratchFolder folder;
    const std::uint32_t samples = 90;  // of each stored line: the rows
    for (const int orientationValue : {0, 1, 2, 3}) {
        const auto orientation = static_cast<std::uint8_t>(orientationValue);
        IngrFileBuilder bilevel;
        bilevel.dataTypeCode = 24;
        bilevel.pixelsPerLine = samples;
        bilevel.numberOfLines = 1300;
        bilevel.scanlineOrientation = orientation;
        bilevel.data = EncodeG4(Pattern((samples + 7) / 8, 1300), samples, 1300);
        BuiltFile grey = File(2, samples, 300, orientation);
        grey.lines = Pattern(samples, 300);
        BuiltFile colour = File(28, samples, 150, orientation);
        colour.lines = Pattern(3 * samples, 150);
        // All 0: no part of a row is written but the last row's, and the file still has
        // its whole size.
        BuiltFile blank = File(2, samples, 300, orientation);
        blank.lines.assign(std::size_t{samples} * 300, 0);
        // Data for 100 of its 300 stored lines: the rest reads as the fill, white (255).
        BuiltFile cut = File(2, samples, 300, orientation);
        cut.lines = Pattern(samples, 100);
        const std::vector<std::pair<std::string, Bytes>> files = {
            {"bilevel", bilevel.Build()}, {"grey", Build(grey)}, {"colour", Build(colour)},
            {"blank", Build(blank)},      {"cut", Build(cut)}};
        for (const auto& [name, bytes] : files) {
            const std::string input =
                folder / (name + ".orientation" + std::to_string(orientation) + ".cot");
            WriteFileBytes(input, bytes);
            SCOPED_TRACE(input);
            const Bytes want = LibraryUprightRows(input, name == "bilevel");
            ASSERT_FALSE(want.empty());
            ingr_error refusal{};
            const auto image = ingrconvert::LibraryImage::Open(input, nullptr, refusal);
            ASSERT_TRUE(image);
            std::string error;
            const auto layout = ingrconvert::LayoutOf(*image, true, error);
            ASSERT_TRUE(layout) << error;
            ingrconvert::OutputSettings settings;
            settings.turnedBandBytes = 1;  // the fewest columns a band can have
            const ScratchFolder spoolFolder;
            settings.spoolFolder = spoolFolder.Path();
            for (const auto format : {ingrconvert::OutputFormat::bmp, ingrconvert::OutputFormat::png}) {
                if (format == ingrconvert::OutputFormat::png && name == "bilevel") continue;
                const std::string extension = format == ingrconvert::OutputFormat::bmp ? ".bmp" : ".png";
                SCOPED_TRACE(extension);
                ingrconvert::LibrarySource source(*image, *layout);
                ingrconvert::MemorySink sink;
                ASSERT_TRUE(ingrconvert::WritePicture(format, source, settings, sink, error)) << error;
                EXPECT_EQ(spoolFolder.Names(), std::vector<std::string>{});
                const std::string output = input + ".bands" + extension;
                WriteFileBytes(output, sink.Contents());
                const RawPicture picture = ReadRaw(output);
                ASSERT_TRUE(picture.error.empty()) << picture.error;
                EXPECT_EQ(picture.width, layout->width);
                EXPECT_EQ(picture.height, samples);
                EXPECT_TRUE(picture.rows == want);
            }
        }
    }
}

// Colour tables become palettes: an 8-bit table as it is, the table of a bilevel file as a
// 1-bit palette of its first two entries; without a table a bilevel picture is 1 = black.
TEST(LibraryConverter, ColourTablesBecomePalettes) {
    const ScratchFolder scratch;
    BuiltFile f = File(2, 8, 3, 4);
    f.lines = Pattern(8, 3);
    // The multiplication binds first, then the mask cuts to 24 bits. Only i = 255 needs it: 255 *
    // 0x010203 is 0x10100FD and becomes 0x0100FD. All 256 colours differ, so a shifted or swapped
    // entry is noticed.
    for (std::uint32_t i = 0; i < 256; ++i) f.palette.push_back(i * 0x010203u & 0xFFFFFF);
    const std::string input = scratch / "palette.cot";
    WriteFileBytes(input, Build(f));
    for (const std::string extension : {".tif", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string output = scratch / ("palette" + extension);
        const ToolRun run = RunTool({input, output});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const RawPicture have = extension == ".tif" ? ReadRawTiff(output) : ReadRawPng(output);
        EXPECT_EQ(have.bitsPerSample, 8);
        if (extension == ".tif") {
            EXPECT_EQ(have.photometric, PHOTOMETRIC_PALETTE);
        } else {
            EXPECT_EQ(have.colourType, PNG_COLOR_TYPE_PALETTE);
        }
        // Palette and rows are checked separately: the colours must keep their order and the
        // pixels must remain indexes into them, not be expanded to RGB.
        EXPECT_EQ(have.palette, f.palette);
        EXPECT_EQ(have.rows, f.lines);
    }

    // The bundled Group 4 sample has no table: Group 4 black is black.
    const std::string plain = scratch / "plain.tif";
    ASSERT_EQ(RunTool({Sample("type24-group4.cit").string(), plain}).exitStatus, 0);
    const RawPicture g4 = ReadRawTiff(plain);
    // In this photometric 0 is white and 1 is black, so the coded bits need no inversion.
    EXPECT_EQ(g4.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(g4.compression, COMPRESSION_CCITTFAX4);

    // Skipping only here lets the checks above run on every machine, though the test is then
    // listed as skipped.
    if (!RealSamplesThere()) GTEST_SKIP() << "no real samples in ../shared/samples";
    // frmt24.cit's table shows 0 black and 1 white.
    for (const std::string extension : {".tif", ".png"}) {
        const std::string output = scratch / ("frmt24" + extension);
        ASSERT_EQ(RunTool({RealSample("frmt24.cit").string(), output}).exitStatus, 0);
        const RawPicture have = extension == ".tif" ? ReadRawTiff(output) : ReadRawPng(output);
        EXPECT_EQ(have.bitsPerSample, 1) << extension;
        EXPECT_EQ(have.palette, (std::vector<std::uint32_t>{0x000000, 0xFFFFFF})) << extension;
    }
}

// The matrix's y runs up and its translation is the centre of the first stored pixel: for a
// file stored top first the upright picture's corner is half a pixel up and left of it.
TEST(LibraryConverter, GeoreferencedFilesGiveGeoTiffsAndWorldFiles) {
    const ScratchFolder scratch;
    const struct {
        const char* name;
        std::vector<double> matrix;
        std::vector<std::string> words;
        std::vector<double> geoTransform;  // upright, at pixel corners (GDAL's order)
        bool transformation;               // ModelTransformation rather than scale and tiepoint
        int projected, geographic;
    } cases[] = {
        {"north up",
         {60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1},
         {},
         {440660, 60, 0, 3751320, 0, -60},
         false,
         0,
         0},
        {"projected code",
         {60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1},
         {"--epsg", "32611"},
         {440660, 60, 0, 3751320, 0, -60},
         false,
         32611,
         0},
        {"geographic code",
         {0.5, 0, 0, 10, 0, 0.5, 0, 50, 0, 0, 1, 0, 0, 0, 0, 1},
         {"--epsg", "4326"},
         {9.75, 0.5, 0, 50.25, 0, -0.5},
         false,
         0,
         4326},
        // A negative Y scale puts later lines further north: south-up, which a scale and
        // tiepoint cannot say.
        {"south up",
         {60, 0, 0, 440690, 0, -60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1},
         {},
         {440660, 60, 0, 3751260, 0, 60},
         true,
         0,
         0},
        {"turned",
         {3, 4, 0, 100, -4, 3, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1},
         {},
         {100.5, 3, -4, 203.5, -4, -3},
         true,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltFile f = File(4, 20, 10, 4);
        f.lines = Pattern(80, 10);
        f.matrix = c.matrix;
        const std::string input = scratch / "map.cot";
        const std::string output = scratch / "map.tif";
        WriteFileBytes(input, Build(f));
        std::vector<std::string> words = {input, output, "--force", "--world-file"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const ToolRun run = RunTool(words);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const std::vector<double>& t = c.geoTransform;
        const GeoTags tags = ReadGeoTags(output);
        EXPECT_EQ(tags.rasterType, RasterPixelIsArea);
        if (c.transformation) {
            EXPECT_EQ(tags.transformation, (std::vector<double>{t[1], t[2], 0, t[0], t[4], t[5], 0,
                                                                t[3], 0, 0, 0, 0, 0, 0, 0, 1}));
            EXPECT_TRUE(tags.pixelScale.empty());
        } else {
            EXPECT_EQ(tags.pixelScale, (std::vector<double>{t[1], -t[5], 0}));
            EXPECT_EQ(tags.tiepoint, (std::vector<double>{0, 0, 0, t[0], t[3], 0}));
        }
        EXPECT_EQ(tags.projectedCode, c.projected);
        EXPECT_EQ(tags.geographicCode, c.geographic);
        // The world file names the centre of the top-left pixel: for a file stored top
        // first, the matrix's translation.
        const Bytes world = ReadFileBytes(scratch / "map.tfw");
        std::vector<double> terms;
        std::string line;
        for (const std::uint8_t b : world) {
            if (b != '\n') {
                line.push_back(static_cast<char>(b));
                continue;
            }
            terms.push_back(std::stod(line));
            line.clear();
        }
        const double* m = c.matrix.data();
        EXPECT_EQ(terms, (std::vector<double>{t[1], t[4], t[2], t[5], m[3], m[7]}));
        std::filesystem::remove(scratch / "map.tfw");
    }
}

// A matrix that cannot map is no georeferencing: --info says why, and the conversion writes
// no GeoTIFF tags and no world file from it, and says so.
TEST(LibraryConverter, MatrixThatCannotMapIsNotWritten) {
    const ScratchFolder scratch;
    BuiltFile f = File(2, 20, 10, 4);
    f.lines = Pattern(20, 10);
    f.matrix = {0, 0, 0, 440690, 0, 0, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::string input = scratch / "zero.cot";
    WriteFileBytes(input, Build(f));
    const ToolRun info = RunTool({"--info", input});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("georeferencing   none: " +
                            std::string(ingr_georef_status_text(INGR_GEOREF_ZERO_SCALE))),
              std::string::npos)
        << info.out;
    const ToolRun json = RunTool({"--info", "--json", input});
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["georeferencing"]["problem"],
              ingr_georef_status_text(INGR_GEOREF_ZERO_SCALE));
    const std::string output = scratch / "zero.tif";
    const ToolRun run = RunTool({input, output, "--world-file"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("no georeferencing: "), std::string::npos) << run.err;
    const GeoTags tags = ReadGeoTags(output);
    EXPECT_TRUE(tags.pixelScale.empty());
    EXPECT_TRUE(tags.tiepoint.empty());
    EXPECT_TRUE(tags.transformation.empty());
    EXPECT_FALSE(std::filesystem::exists(scratch / "zero.tfw"));
}

// --info states where the upright picture lies: for a file stored bottom first and north-up
// the first stored pixel is the lower-left one.
TEST(LibraryConverter, InfoStatesTheUprightPlacement) {
    const ScratchFolder scratch;
    BuiltFile f = File(2, 20, 10, 6);
    f.lines = Pattern(20, 10);
    f.matrix = {60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::string input = scratch / "bottom.cot";
    WriteFileBytes(input, Build(f));
    const ToolRun info = RunTool({"--info", input});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    // 3751290 + 9.5 x 60 = 3751860 at the top edge.
    EXPECT_NE(info.out.find("upper-left corner (440660, 3751860), pixel 60 x -60, north-up"),
              std::string::npos)
        << info.out;
    f.matrix = {3, 4, 0, 100, -4, 3, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1};
    WriteFileBytes(input, Build(f));
    const ToolRun turned = RunTool({"--info", input});
    EXPECT_NE(turned.out.find("not north-up: turned"), std::string::npos) << turned.out;
}

// gdalinfo reads the GeoTIFF of uint32.cot north-up, as the raster is known to lie.
TEST(LibraryConverter, GdalReadsTheOriginOfTheRealGeoreferencedSample) {
    if (!RealSamplesThere()) GTEST_SKIP() << "no real samples in ../shared/samples";
    if (std::system("command -v gdalinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gdalinfo";
    const ScratchFolder scratch;
    const std::string output = scratch / "uint32.tif";
    ASSERT_EQ(RunTool({RealSample("uint32.cot").string(), output}).exitStatus, 0);
    const std::string listing = scratch / "gdalinfo.txt";
    ASSERT_EQ(std::system(("gdalinfo '" + output + "' > '" + listing + "' 2>&1").c_str()), 0);
    const Bytes text = ReadFileBytes(listing);
    const std::string said(text.begin(), text.end());
    EXPECT_NE(said.find("Origin = (440660.000000000000000,3751320.000000000000000)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Pixel Size = (60.000000000000000,-60.000000000000000)"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Type=UInt32"), std::string::npos) << said;
}

// A file whose data ends early converts what it holds, says where the data ends, and makes
// the exit status 1; --check says the same and writes nothing.
TEST(LibraryConverter, DamagedFilesConvertAndAreNamed) {
    const ScratchFolder scratch;
    BuiltFile f = File(2, 16, 10, 4);
    f.lines = Pattern(16, 10);
    Bytes cut = Build(f);
    cut.resize(cut.size() - 16 * 6);  // 4 of 10 lines left
    const std::string shortFile = scratch / "short.cot";
    WriteFileBytes(shortFile, cut);
    const std::string clean = Sample("type02-grey.cot").string();
    const std::string notIngr = scratch / "notes.cot";
    WriteFileBytes(notIngr, Bytes{'h', 'e', 'l', 'l', 'o'});

    const ToolRun run = RunTool({shortFile, scratch / "short.png"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("short.cot: damaged: data ends at line 4 of 10"), std::string::npos)
        << run.err;
    const RawPicture have = ReadRawPng(scratch / "short.png");
    ASSERT_EQ(have.error, "");
    EXPECT_EQ(Bytes(have.rows.begin(), have.rows.begin() + 64),
              Bytes(f.lines.begin(), f.lines.begin() + 64));
    EXPECT_EQ(Bytes(have.rows.begin() + 64, have.rows.end()), Bytes(96, 255))
        << "the rest is white";

    const ToolRun check = RunTool({"--check", clean, shortFile, notIngr});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.out.find(clean + ": clean"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(shortFile + ": damaged: data ends at line 4 of 10"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find(notIngr + ": refused: "), std::string::npos) << check.out;

    const ToolRun json = RunTool({"--check", "--json", clean, shortFile, notIngr});
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0]["result"], "clean");
    EXPECT_EQ(report[1]["result"], "damaged");
    EXPECT_EQ(report[1]["damage"]["kind"], "end_of_data");
    EXPECT_EQ(report[1]["damage"]["line"], 4);
    EXPECT_EQ(report[2]["result"], "refused");
    EXPECT_EQ(report[2]["refusal"]["status"], ingr_status_text(INGR_NOT_INGR));

    EXPECT_EQ(RunTool({"--check", clean, Sample("type24-group4.cit").string()}).exitStatus, 0);

    // Group 4 codes broken in the middle of the bundled sample.
    Bytes g4 = ReadFileBytes(Sample("type24-group4.cit"));
    for (std::size_t i = g4.size() - (g4.size() - 1024) / 2; i < g4.size(); ++i) g4[i] = 0;
    const std::string broken = scratch / "broken.cit";
    WriteFileBytes(broken, g4);
    const ToolRun g4run = RunTool({broken, scratch / "broken.tif"});
    EXPECT_EQ(g4run.exitStatus, 1);
    EXPECT_NE(g4run.err.find("broken.cit: damaged: "), std::string::npos) << g4run.err;
    EXPECT_TRUE(std::filesystem::exists(scratch / "broken.tif"));
}

// What a damaged file lost shows white where the samples are a picture (through its colour
// table: the real bilevel scan's table shows 1 white) and 0 where they are measurements, and
// the message says which.
TEST(LibraryConverter, LostPartsShowWhiteOrZero) {
    const ScratchFolder scratch;
    BuiltFile f = File(3, 16, 10, 4);
    f.lines = Pattern(32, 10);
    Bytes cut = Build(f);
    cut.resize(cut.size() - 32 * 6);
    const std::string heights = scratch / "heights.cot";
    WriteFileBytes(heights, cut);
    const ToolRun run = RunTool({heights, scratch / "heights.tif"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("converted as far as the data goes, the rest 0"), std::string::npos)
        << run.err;
    const RawPicture have = ReadRawTiff(scratch / "heights.tif");
    EXPECT_EQ(Bytes(have.rows.begin() + 4 * 32, have.rows.end()), Bytes(6 * 32, 0));

    if (!RealSamplesThere()) GTEST_SKIP() << "no real samples in ../shared/samples";
    Bytes scan = ReadFileBytes(RealSample("frmt24.cit"));
    scan.resize(11000);
    const std::string scanFile = scratch / "cut.cit";
    WriteFileBytes(scanFile, scan);
    const ToolRun scanRun = RunTool({scanFile, scratch / "cut.png"});
    EXPECT_EQ(scanRun.exitStatus, 1);
    EXPECT_NE(scanRun.err.find("the rest white"), std::string::npos) << scanRun.err;
    const RawPicture png = ReadRawPng(scratch / "cut.png");
    ASSERT_EQ(png.bitsPerSample, 1);
    ASSERT_EQ(png.palette.size(), 2u);
    const std::size_t rowBytes = (png.width + 7) / 8;
    std::size_t dark = 0;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const unsigned bit = (png.rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1u;
            if (png.palette[bit] == 0x000000) ++dark;
        }
    }
    EXPECT_LT(dark * 10, std::size_t{png.width} * png.height) << "mostly white: " << dark;
}

TEST(LibraryConverter, InfoJsonHoldsWhatTheHeaderKnows) {
    const ScratchFolder scratch;
    BuiltFile f = File(4, 20, 10, 6);
    f.lines = Pattern(80, 10);
    f.matrix = {60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1};
    f.minimum = 3;
    f.maximum = 250;
    f.palette = {0x000000, 0xFFFFFF};
    const std::string input = scratch / "in.cot";
    WriteFileBytes(input, Build(f));
    const std::string tiled = Sample("type65-grey-tiles.cot").string();
    const ToolRun run = RunTool({"--info", "--json", input, scratch / "missing.cot", tiled});
    EXPECT_EQ(run.exitStatus, 1);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report.size(), 3u);
    const nlohmann::json& r = report[0];
    EXPECT_EQ(r["dataType"], 4);
    EXPECT_EQ(r["width"], 20);
    EXPECT_EQ(r["height"], 10);
    EXPECT_EQ(r["bands"], 1);
    EXPECT_EQ(r["bitsPerSample"], 32);
    EXPECT_EQ(r["orientation"], 6);
    EXPECT_EQ(r["orientationText"], ingr_orientation_text(6));
    EXPECT_EQ(r["colourTable"]["type"], "Environ-V");
    EXPECT_EQ(r["colourTable"]["entries"], 2);
    EXPECT_EQ(r["matrix"][3], 440690.0);
    EXPECT_EQ(r["matrix"][7], 3751290.0);
    EXPECT_EQ(r["minimum"], 3.0);
    EXPECT_EQ(r["maximum"], 250.0);
    EXPECT_EQ(r["damage"], "not checked");
    EXPECT_TRUE(r["refusal"].is_null());
    EXPECT_EQ(report[1]["refusal"]["message"], "file not found");
    // What the file does not hold is null: no resolution, no tiles.
    EXPECT_TRUE(r["dpi"].is_null());
    EXPECT_EQ(r["deviceResolution"], 0);
    EXPECT_TRUE(r["tileType"].is_null());
    EXPECT_TRUE(r["tileSize"].is_null());
    EXPECT_EQ(report[2]["dataType"], 65);
    EXPECT_EQ(report[2]["tileType"], 2);
    EXPECT_EQ(report[2]["tileSize"], 32);
    EXPECT_EQ(report[2]["dpi"], 300.0);

    // The damage of a tiled file counts its tiles; an untiled one has none to count.
    Bytes cut = ReadFileBytes(tiled);
    cut.resize(cut.size() - 900);
    WriteFileBytes(scratch / "cut.cot", cut);
    const ToolRun check = RunTool({"--check", "--json", scratch / "cut.cot", input});
    const nlohmann::json checked = nlohmann::json::parse(check.out);
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0]["damage"]["kind"], "end_of_data");
    EXPECT_EQ(checked[0]["damage"]["damagedTiles"], 1);
    EXPECT_EQ(checked[0]["damage"]["tiles"], 6);
    EXPECT_EQ(checked[1]["result"], "clean");
    EXPECT_TRUE(checked[1]["damage"].is_null());
}

#if defined(QZ_HAVE_JPEG)
// JPEG tiles convert to the picture libjpeg decodes from them; a quality whose tables are not
// known for sure is named by --info and --check, in words and in JSON.
TEST(LibraryConverter, JpegTilesConvertAndAnUnverifiedQualityIsNamed) {
    const ScratchFolder scratch;
    const auto pixel = [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 3),
                                           static_cast<std::uint8_t>(y * 5),
                                           static_cast<std::uint8_t>((x + y) * 2)};
    };
    const JpegTiledFile verified = JpegTiledPicture(true, 40, 30, 16, 30, pixel);
    const JpegTiledFile unverified = JpegTiledPicture(false, 40, 30, 16, 75, pixel);
    const std::string plain = scratch / "plain.cot";
    const std::string odd = scratch / "odd.cot";
    WriteFileBytes(plain, WithJpegQualityPacket(verified.builder.Build(), 30));
    WriteFileBytes(odd, WithJpegQualityPacket(unverified.builder.Build(), 75));

    ASSERT_EQ(RunTool({plain, scratch / "plain.png"}).exitStatus, 0);
    ASSERT_EQ(RunTool({odd, scratch / "odd.png"}).exitStatus, 0);
    EXPECT_EQ(ReadRawPng(scratch / "plain.png").rows, verified.Expected());
    EXPECT_EQ(ReadRawPng(scratch / "odd.png").rows, unverified.Expected());

    const ToolRun info = RunTool({"--info", plain, odd});
    EXPECT_NE(info.out.find("JPEG quality     30 (stored)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("JPEG quality     75 (stored); this quality is unverified"),
              std::string::npos)
        << info.out;
    const ToolRun check = RunTool({"--check", plain, odd});
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_NE(check.out.find(plain + ": clean (30 lines)\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(odd + ": clean (30 lines); JPEG quality 75 is unverified"),
              std::string::npos)
        << check.out;
    const nlohmann::json report =
        nlohmann::json::parse(RunTool({"--check", "--json", plain, odd}).out);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0]["jpegQuality"], 30);
    EXPECT_EQ(report[0]["jpegQualityVerified"], true);
    EXPECT_EQ(report[1]["jpegQuality"], 75);
    EXPECT_EQ(report[1]["jpegQualityVerified"], false);
    const nlohmann::json header = nlohmann::json::parse(RunTool({"--info", "--json", odd}).out);
    EXPECT_EQ(header[0]["jpegQuality"], 75);
    EXPECT_EQ(header[0]["jpegQualityVerified"], false);
}
#endif

// Every bundled sample but the refused one and every real one converts whole to TIFF
// through the library.
TEST(LibraryConverter, EverySampleConverts) {
    std::vector<std::string> inputs;
    for (const auto& sample : BundledSamples()) {
        const std::string name = sample.filename().string();
#if !defined(QZ_HAVE_JPEG)
        // A build without libjpeg refuses JPEG tiles (the library's tests check that).
        if (name.find("-jpeg-") != std::string::npos) continue;
#endif
        if (!name.starts_with("refused-")) inputs.push_back(sample.string());
    }
    if (RealSamplesThere()) {
        for (const auto& entry : std::filesystem::directory_iterator(RealSample(""))) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cot" || ext == ".cit") inputs.push_back(entry.path().string());
        }
    }
    const ScratchFolder out;
    std::vector<std::string> words = inputs;
    words.insert(words.end(), {"-o", out.Path().string(), "--format", "tiff", "-j", "4"});
    const ToolRun run = RunTool(words);
    EXPECT_EQ(run.exitStatus, 0) << "a sample is damaged or not converted:\n" << run.err;
    EXPECT_EQ(out.Names().size(), inputs.size()) << run.err;
    for (const std::string& name : out.Names()) {
        EXPECT_EQ(ReadRawTiff(out.Path() / name).error, "") << name;
    }
}

}  // namespace

}  // namespace qztest
