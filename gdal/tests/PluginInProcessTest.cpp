// The plugin loaded by GDAL in this process, read through GDAL's C API and compared with the
// library's own reads of the same files: pixels in stored order, types, bands, colour
// tables, geotransform; the recorded checksums of the real samples; damaged and hostile
// files; files the plugin writes (CreateCopy of every type, tiled too, and Create block by
// block) read back through the library. Runs under the sanitizers like the rest of the
// suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_vsi.h"
#include "gdal.h"
#include "gdal_alg.h"
#include "gdal_priv.h"
#include "ingr/ingr.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// GDAL, which is not built with the sanitizer, takes its own mutexes in an order that
// ThreadSanitizer reports as a possible deadlock on this one thread; ours are not involved.
extern "C" const char* __tsan_default_suppressions() {
    // ThreadSanitizer calls this hook at start-up and takes its suppressions from the returned
    // text, one to a line. The rule covers deadlock reports that involve libgdal.so and no other
    // kind, so data races are still reported.
    return "deadlock:libgdal.so\n";
}
#endif
#endif

namespace {

namespace fs = std::filesystem;

// Google Test runs SetUp once before the first test and TearDown once after the last, so the tests
// can look up drivers by name without registering anything themselves.
class GdalEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Has to come before GDALAllRegister, which searches this folder for plugins while it
        // registers drivers; set later, the path would have no effect on that search.
        CPLSetConfigOption("GDAL_DRIVER_PATH", QZ_GDAL_PLUGIN_DIR);
        GDALAllRegister();
    }
    void TearDown() override { GDALDestroyDriverManager(); }
};
// Google Test takes ownership of the environment, so the bare new has no delete here. The
// initialiser runs before main, and so before the tests start, as the registration requires; the
// pointer itself is not read again, hence maybe_unused.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GdalEnvironment);

// Closing does real work for a dataset being written: the write tests call reset() to have the
// file finished before they look at it. unique_ptr skips the deleter for null, so the result of a
// failed open can be held as it is.
struct DatasetCloser {
    void operator()(GDALDatasetH dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, DatasetCloser>;

// The samples that read; the bundled refused-* samples are what the library refuses, and the
// refusal tests take them.
std::vector<std::string> SampleFiles(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With an error code the iterator of a missing folder is an empty range instead of an
    // exception, so an absent sample folder gives an empty list.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        const std::string name = entry.path().filename().string();
        const bool refused = name.rfind("refused-", 0) == 0;
#if !defined(QZ_HAVE_JPEG)
        // A build without libjpeg refuses JPEG tiles (the library's tests check that).
        if (name.find("-jpeg-") != std::string::npos) continue;
#endif
        if (!refused && (extension == ".cot" || extension == ".cit" || extension == ".rgb")) {
            files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified; sorting makes runs and their traces comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened gives an empty vector, so a size check has to come before any
// header byte is indexed.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What the library says of a file, copied out so that it outlives the handle and one decode can
// serve the comparison with several GDAL datasets.
struct LibraryRead {
    ingr_info info{};
    std::vector<ingr_rgb> colours;
    std::vector<unsigned char> pixels;  // stored order, bands interleaved
    bool hasGeoTransform = false;       // the map of the stored rows, in `geoTransform`
    double geoTransform[6] = {};
};

// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. When the open fails the result has zero width and height and no pixels, so the callers'
// size checks fail in turn.
LibraryRead ReadWithLibrary(const std::string& path) {
    LibraryRead read;
    ingr_image* image = nullptr;
    ingr_error error{};
    EXPECT_EQ(ingr_open_file(path.c_str(), nullptr, &image, &error), INGR_OK) << error.message;
    if (image == nullptr) {
        return read;
    }
    std::size_t rowBytes = 0;
    EXPECT_EQ(ingr_get_info(image, &read.info), INGR_OK);
    // Flags 0 ask for stored order. The layout, geotransform and pixel calls have to use the same
    // flags, or the row size and map would belong to another picture than the pixels.
    EXPECT_EQ(ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &rowBytes), INGR_OK);
    read.colours.resize(read.info.colour_entries);
    ingr_get_colour_table(image, read.colours.data(), read.info.colour_entries);
    read.hasGeoTransform = ingr_get_geotransform(image, 0, read.geoTransform) != 0;
    read.pixels.resize(rowBytes * read.info.height);
    EXPECT_EQ(ingr_read_image(image, read.pixels.data(), rowBytes, 0, &error), INGR_OK)
        << error.message;
    ingr_close(image);
    return read;
}

// Reads the whole picture in one request, laid out like the library's rows so that the two vectors
// compare directly. Pixel spacing is one sample of each band, line spacing that times the width,
// band spacing one sample: 3 Byte bands 100 wide give 3, 300 and 1.
std::vector<unsigned char> ReadWithGdal(GDALDatasetH dataset) {
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, 1));
    const int sample = GDALGetDataTypeSizeBytes(type);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height) *
                                      static_cast<std::size_t>(bands * sample));
    const CPLErr result =
        GDALDatasetRasterIO(dataset, GF_Read, 0, 0, width, height, pixels.data(), width, height,
                            type, bands, nullptr, sample * bands, sample * bands * width, sample);
    EXPECT_EQ(result, CE_None) << CPLGetLastErrorMsg();
    return pixels;
}

// States the expected mapping independently of the driver's GdalTypeOf. It has no unknown result:
// a sample size other than 1, 2 or 4 bytes is expected to be Float64.
GDALDataType ExpectedType(const ingr_info& info) {
    switch (info.bytes_per_sample) {
        case 1:
            return GDT_Byte;
        case 2:
            return info.sample_format == INGR_SAMPLE_SIGNED ? GDT_Int16 : GDT_UInt16;
        case 4:
            return info.sample_format == INGR_SAMPLE_FLOAT    ? GDT_Float32
                   : info.sample_format == INGR_SAMPLE_SIGNED ? GDT_Int32
                                                              : GDT_UInt32;
        default:
            return GDT_Float64;
    }
}

// Every message GDAL emits while it lives.
class ErrorCollector {
public:
    // GDAL keeps handlers on a stack, so collectors have to end in the reverse order of their
    // construction, which block scope ensures. While one is on top, messages are stored instead of
    // printed.
    ErrorCollector() { CPLPushErrorHandlerEx(Collect, this); }
    ~ErrorCollector() { CPLPopErrorHandler(); }
    // GDAL holds the address of this object as the handler's user data, so a copy would not be the
    // one that receives messages.
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    // The level has to match exactly, the words anywhere in the text. The empty string is found in
    // any text, which is how HasAny ignores the wording.
    bool Has(CPLErr level, const std::string& words) const {
        return std::any_of(messages_.begin(), messages_.end(), [&](const auto& message) {
            return message.first == level && message.second.find(words) != std::string::npos;
        });
    }
    bool HasAny(CPLErr level) const { return Has(level, ""); }

private:
    // GDAL calls a plain function, so the collector is recovered from the user data given at the
    // push. The text is copied into a string and does not depend on GDAL's buffer afterwards.
    static void CPL_STDCALL Collect(CPLErr level, CPLErrorNum, const char* text) {
        auto* self = static_cast<ErrorCollector*>(CPLGetErrorHandlerUserData());
        self->messages_.emplace_back(level, text);
    }
    std::vector<std::pair<CPLErr, std::string>> messages_;
};

// A file in GDAL's memory file system, removed with the holder.
class MemoryFile {
public:
    // The file is closed before the constructor returns, so an open of Name() sees all its bytes.
    // A holder has to outlive the datasets opened on it; declaring it before them gives that
    // order.
    MemoryFile(std::string name, const std::vector<unsigned char>& bytes)
        : name_("/vsimem/" + std::move(name)) {
        VSILFILE* file = VSIFOpenL(name_.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), file), bytes.size());
        VSIFCloseL(file);
    }
    ~MemoryFile() { VSIUnlink(name_.c_str()); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const char* Name() const { return name_.c_str(); }

private:
    std::string name_;
};

// Whole rows in chunks of 7, from the bottom up: chunks end inside the strips that the
// plugin keeps, and every strip is asked for after the one below it, so the library starts
// its decode again.
void ExpectRowChunksAsLibrary(GDALDatasetH dataset, const LibraryRead& want) {
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, 1));
    const int sample = GDALGetDataTypeSizeBytes(type);
    const auto rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bands * sample);
    std::vector<unsigned char> chunk(rowBytes * 7);
    // Integer division finds the last multiple of 7 inside the picture. For 45 rows that is 44 / 7
    // * 7 = 42, so the first chunk has min(7, 3) = 3 rows, and the full chunks at 35, 28 and so on
    // down to 0 follow.
    for (int top = (height - 1) / 7 * 7; top >= 0; top -= 7) {
        const int rows = std::min(7, height - top);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's
        // later checks still run.
        ASSERT_EQ(GDALDatasetRasterIO(dataset, GF_Read, 0, top, width, rows, chunk.data(), width,
                                      rows, type, bands, nullptr, sample * bands,
                                      static_cast<int>(rowBytes), sample),
                  CE_None);
        const auto offset = static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(top));
        // Compares just the rows asked for, because a short chunk fills only the start of the
        // buffer.
        ASSERT_TRUE(std::equal(
            chunk.begin(),
            chunk.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(rows)),
            want.pixels.begin() + offset))
            << "rows from " << top << " differ";
    }
}

// A window without the first column and row, one band at a time: GDAL's blocks serve it.
void ExpectWindowAsLibrary(GDALDatasetH dataset, const LibraryRead& want) {
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    // A picture of one column or one row has nothing left once the first is cut off.
    if (width < 2 || height < 2) {
        return;
    }
    const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, 1));
    const auto sample = static_cast<std::size_t>(GDALGetDataTypeSizeBytes(type));
    const auto pixel = sample * static_cast<std::size_t>(bands);
    std::vector<unsigned char> window(static_cast<std::size_t>(width - 1) *
                                      static_cast<std::size_t>(height - 1) * sample);
    for (int band = bands; band >= 1; --band) {
        // Spacings of 0 make GDAL pack the samples, so `window` holds one band without
        // interleaving, in rows of width - 1 samples. Starting at column 1 keeps the request from
        // covering whole rows.
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, band), GF_Read, 1, 1, width - 1,
                               height - 1, window.data(), width - 1, height - 1, type, 0, 0),
                  CE_None);
        for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(height); ++y) {
            for (std::size_t x = 0; x + 1 < static_cast<std::size_t>(width); ++x) {
                const unsigned char* have =
                    &window[(y * static_cast<std::size_t>(width - 1) + x) * sample];
                // Window pixel (x, y) is picture pixel (x + 1, y + 1), and the reference is
                // interleaved. For band 2 of 3 Byte bands in a picture 10 wide, the first window
                // pixel is at (1 * 10 + 0 + 1) * 3 + 1 = 34.
                const unsigned char* expected =
                    &want.pixels[((y + 1) * static_cast<std::size_t>(width) + x + 1) * pixel +
                                 static_cast<std::size_t>(band - 1) * sample];
                ASSERT_TRUE(std::equal(have, have + sample, expected))
                    << "band " << band << " pixel (" << x + 1 << ", " << y + 1 << ") differs";
            }
        }
    }
}

void ExpectSameAsLibrary(GDALDatasetH dataset, const LibraryRead& want) {
    const ingr_info& info = want.info;
    // Size and band count are asserted first because the pixel checks index the reference by
    // GDAL's dimensions and could run past its end if these differed.
    ASSERT_EQ(GDALGetRasterXSize(dataset), static_cast<int>(info.width));
    ASSERT_EQ(GDALGetRasterYSize(dataset), static_cast<int>(info.height));
    ASSERT_EQ(GDALGetRasterCount(dataset), static_cast<int>(info.bands));
    GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
    EXPECT_EQ(GDALGetRasterDataType(first), ExpectedType(info));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole pixel buffers, as
    // EXPECT_EQ would try to.
    EXPECT_TRUE(ReadWithGdal(dataset) == want.pixels) << "pixels differ from the library's";
    ExpectRowChunksAsLibrary(dataset, want);
    ExpectWindowAsLibrary(dataset, want);

    const char* nbits = GDALGetMetadataItem(first, "NBITS", "IMAGE_STRUCTURE");
    // Works in both directions: a one-bit sample has to carry NBITS=1, and any other sample must
    // not.
    EXPECT_EQ(nbits != nullptr && std::string(nbits) == "1", info.bits_per_sample == 1);

    double transform[6];
    if (want.hasGeoTransform) {
        ASSERT_EQ(GDALGetGeoTransform(dataset, transform), CE_None);
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(transform[i], want.geoTransform[i]) << "geotransform " << i;
        }
    }

    // The order of these cases is that of the band's GetColorInterpretation: three bands come
    // first, then a palette, then grey. A colour table in a three-band file is therefore not
    // looked at.
    if (info.bands == 3) {
        for (int band = 1; band <= 3; ++band) {
            EXPECT_EQ(GDALGetRasterColorInterpretation(GDALGetRasterBand(dataset, band)),
                      GCI_RedBand + band - 1);
        }
    } else if (!want.colours.empty()) {
        EXPECT_EQ(GDALGetRasterColorInterpretation(first), GCI_PaletteIndex);
        GDALColorTableH table = GDALGetRasterColorTable(first);
        ASSERT_NE(table, nullptr);
        // A Byte sample can index 256 colours, so a file that stores 300 is expected to show 256
        // of them.
        const int entries = std::min<int>(static_cast<int>(want.colours.size()), 256);
        ASSERT_EQ(GDALGetColorEntryCount(table), entries);
        for (int i = 0; i < entries; ++i) {
            const GDALColorEntry* entry = GDALGetColorEntry(table, i);
            const ingr_rgb& rgb = want.colours[static_cast<std::size_t>(i)];
            // As vectors the three components are compared at once, and a failure prints them
            // together. GDAL's fourth component is left out because the library's colours have
            // none.
            EXPECT_EQ((std::vector<short>{entry->c1, entry->c2, entry->c3}),
                      (std::vector<short>{rgb.red, rgb.green, rgb.blue}))
                << "colour " << i;
        }
    } else {
        EXPECT_EQ(GDALGetRasterColorInterpretation(first), GCI_GrayIndex);
    }
}

// Opens the same bytes by four routes and holds each dataset to one library read. An ASSERT that
// fails here ends the checks of this sample, while the caller's loop goes on to the next.
void ExpectReadsOfFile(const std::string& path) {
    const LibraryRead want = ReadWithLibrary(path);
    Dataset byPath(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(byPath, nullptr) << CPLGetLastErrorMsg();
    // Another driver that accepted the file could pass some of the comparisons, so the test first
    // makes sure that it is the plugin being measured.
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(byPath.get())), "INGR");
    ExpectSameAsLibrary(byPath.get(), want);

    const std::string name = fs::path(path).filename().string();
    const std::vector<unsigned char> bytes = FileBytes(path);
    // The copy keeps the sample's own name and extension, and stays in place until the datasets
    // declared after it are closed.
    MemoryFile copy(name, bytes);
    Dataset inMemory(GDALOpen(copy.Name(), GA_ReadOnly));
    ASSERT_NE(inMemory, nullptr) << CPLGetLastErrorMsg();
    ExpectSameAsLibrary(inMemory.get(), want);

    // Virtual files that are not bytes in memory, read through GDAL's VSI layer as the
    // library asks for them: a part of a larger file, and a member of a zip archive.
    std::vector<unsigned char> padded(1000 + bytes.size() + 100, 0xA5);
    // The picture starts at byte 1000, with 0x5A before it and 0xA5 after it. A read that ignored
    // the part's start or ran past its end would meet this filler and not the picture's bytes.
    std::fill_n(padded.begin(), 1000, static_cast<unsigned char>(0x5A));
    std::copy(bytes.begin(), bytes.end(), padded.begin() + 1000);
    MemoryFile outer("outer-" + name, padded);
    // The name has the form /vsisubfile/offset_size,file: a sample of 500 bytes gives 1000_500,
    // which leaves out the 100 bytes of filler at the end.
    const std::string part =
        "/vsisubfile/1000_" + std::to_string(bytes.size()) + "," + outer.Name();
    Dataset inPart(GDALOpen(part.c_str(), GA_ReadOnly));
    ASSERT_NE(inPart, nullptr) << CPLGetLastErrorMsg();
    ExpectSameAsLibrary(inPart.get(), want);

    const std::string archive = "/vsimem/" + name + ".zip";
    const std::string member = "/vsizip/" + archive + "/" + name;
    // Opening a member for writing creates the archive around it. The close below completes both,
    // so it has to come before the member is opened for reading.
    VSILFILE* zipped = VSIFOpenL(member.c_str(), "wb");
    ASSERT_NE(zipped, nullptr) << CPLGetLastErrorMsg();
    EXPECT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), zipped), bytes.size());
    VSIFCloseL(zipped);
    {
        // The inner scope closes this dataset before the archive under it is unlinked.
        Dataset inZip(GDALOpen(member.c_str(), GA_ReadOnly));
        ASSERT_NE(inZip, nullptr) << CPLGetLastErrorMsg();
        ExpectSameAsLibrary(inZip.get(), want);
    }
    VSIUnlink(archive.c_str());
}

// Checks the load by itself. A plugin that does not load leaves no driver of this name, and the
// message then gives the folder that was searched, which is easier to follow than a failed open in
// a later test.
TEST(GdalPlugin, IsRegisteredUnderItsName) {
    GDALDriverH driver = GDALGetDriverByName("INGR");
    ASSERT_NE(driver, nullptr) << "gdal_INGR did not load from " << QZ_GDAL_PLUGIN_DIR;
    EXPECT_STREQ(GDALGetDriverLongName(driver), "Intergraph Raster");
}

// Every bundled and real sample, opened by its path and as GDAL virtual files (in memory,
// a part of a larger file, in a zip archive).
TEST(GdalPlugin, ReadsEverySampleAsTheLibraryDoes) {
    std::vector<std::string> files = SampleFiles(QZ_SAMPLES_DIR);
    const std::vector<std::string> real = SampleFiles(QZ_REAL_SAMPLES_DIR);
    files.insert(files.end(), real.begin(), real.end());
    // SampleFiles returns an empty list for a missing folder, so without this floor a wrong path
    // would let the test pass with no file checked.
    ASSERT_GE(files.size(), 9u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        ExpectReadsOfFile(path);
    }
}

// Covers tiled and untiled files. The expected block comes from the library's tile_size, where 0
// stands for an untiled file.
TEST(GdalPlugin, BlocksAreTilesOrWholeRows) {
    for (const char* name : {"type65-grey-tiles.cot", "type65-group4-tiles.cit",
                             "type24-group4.cit", "type27-colour.rgb"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QZ_SAMPLES_DIR) + "/" + name;
        const LibraryRead want = ReadWithLibrary(path);
        Dataset dataset(GDALOpen(path.c_str(), GA_ReadOnly));
        // ADD_FAILURE with continue records the failed open and still tries the other samples,
        // where an ASSERT would end the test.
        if (dataset == nullptr) {
            ADD_FAILURE() << CPLGetLastErrorMsg();
            continue;
        }
        int blockWidth = 0, blockHeight = 0;
        GDALGetBlockSize(GDALGetRasterBand(dataset.get(), 1), &blockWidth, &blockHeight);
        if (want.info.tile_size != 0) {
            EXPECT_EQ(blockWidth, static_cast<int>(want.info.tile_size));
            EXPECT_EQ(blockHeight, static_cast<int>(want.info.tile_size));
        } else {
            // For an untiled file just the width is fixed: a block spans whole rows, and how many
            // rows it holds is left open.
            EXPECT_EQ(blockWidth, static_cast<int>(want.info.width));
        }
    }
}

// Reading a block of one colour band puts the same block of the other two into GDAL's cache,
// from the same decode.
TEST(GdalPlugin, OneDecodeFillsEveryColourBand) {
    const std::string path = std::string(QZ_SAMPLES_DIR) + "/type27-colour.rgb";
    Dataset dataset(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
    ASSERT_EQ(GDALGetRasterCount(dataset.get()), 3);
    // The C++ object is needed for ReadBlock and TryGetLockedBlockRef. The latter returns a block
    // that is already cached, or null, and does not start a read, so looking does not change what
    // is looked for.
    auto* green = GDALRasterBand::FromHandle(GDALGetRasterBand(dataset.get(), 2));
    // Room for the whole band, which is enough for a block of full-width rows that is no taller
    // than the picture.
    std::vector<unsigned char> block(static_cast<std::size_t>(green->GetXSize()) *
                                     static_cast<std::size_t>(green->GetYSize()));
    // Without this check a block cached while the file was opened would be mistaken for the work
    // of the green band's read.
    for (int band : {1, 3}) {
        EXPECT_EQ(GDALRasterBand::FromHandle(GDALGetRasterBand(dataset.get(), band))
                      ->TryGetLockedBlockRef(0, 0),
                  nullptr)
            << "band " << band << " cached before any read";
    }
    // ReadBlock calls the driver's IReadBlock directly and does not go through GDAL's cache, so
    // blocks that appear for bands 1 and 3 were put there by the driver.
    ASSERT_EQ(green->ReadBlock(0, 0, block.data()), CE_None);
    for (int band : {1, 3}) {
        GDALRasterBlock* cached = GDALRasterBand::FromHandle(GDALGetRasterBand(dataset.get(), band))
                                      ->TryGetLockedBlockRef(0, 0);
        ASSERT_NE(cached, nullptr) << "band " << band << " not filled by the green band's read";
        // The block comes back locked, and GDAL cannot evict it while the lock is held, so it has
        // to be released before the dataset closes.
        cached->DropLock();
    }
}

// The checksum one widely used reader records for one band of each real sample.
TEST(GdalPlugin, RealSamplesGiveTheRecordedChecksums) {
    // The real samples are optional. A skip shows in the test report, where a quiet return would
    // look like a pass.
    if (!fs::is_directory(QZ_REAL_SAMPLES_DIR)) {
        GTEST_SKIP() << QZ_REAL_SAMPLES_DIR << " is absent";
    }
    struct Recorded {
        const char* file;
        int band;
        int checksum;
    };
    // Some sums recur between files: frmt09.cot and frmt24.cit share 23035, frmt27.cot and
    // frmt28.cot share 45616 on band 2. Files of different data types therefore have to decode to
    // the same sum.
    const Recorded table[] = {
        {"frmt02.cot", 1, 26968}, {"8bit_pal.cot", 1, 4855}, {"8bit_rgb.cot", 2, 4855},
        {"uint32.cot", 1, 4672},  {"frmt09.cot", 1, 23035},  {"frmt10.cot", 1, 47031},
        {"frmt24.cit", 1, 23035}, {"frmt27.cot", 2, 45616},  {"frmt28.cot", 2, 45616},
    };
    for (const Recorded& row : table) {
        const std::string path = std::string(QZ_REAL_SAMPLES_DIR) + "/" + row.file;
        Dataset dataset(GDALOpen(path.c_str(), GA_ReadOnly));
        if (dataset == nullptr) {
            ADD_FAILURE() << row.file << ": " << CPLGetLastErrorMsg();
            continue;
        }
        GDALRasterBandH band = GDALGetRasterBand(dataset.get(), row.band);
        // The sum is taken over the full band in the order in which the dataset presents it, here
        // the stored order because no open option is given.
        const int have = GDALChecksumImage(band, 0, 0, GDALGetRasterXSize(dataset.get()),
                                           GDALGetRasterYSize(dataset.get()));
        EXPECT_EQ(have, row.checksum) << row.file << " band " << row.band;
    }
}

// A file cut short after its header and half its data reads, with a warning naming the
// damage, and no error.
TEST(GdalPlugin, FileCutShortReadsWithAWarning) {
    for (const char* name :
         {"type02-grey.cot", "type24-group4.cit", "type27-colour.rgb", "type65-group4-tiles.cit"}) {
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes = FileBytes(std::string(QZ_SAMPLES_DIR) + "/" + name);
        ASSERT_GT(bytes.size(), 1024u);
        // The data starts 2 x (words to follow) + 4 bytes into the file.
        const std::size_t wordsToFollow = bytes[2] + 256u * bytes[3];
        const std::size_t dataOffset = 2 * wordsToFollow + 4;
        ASSERT_LT(dataOffset, bytes.size());
        // The header stays whole, so the file still opens, and half of the data after it goes.
        // With data from byte 1024 in a file of 3024 bytes, 1024 + 2000 / 2 = 2024 bytes remain.
        bytes.resize(dataOffset + (bytes.size() - dataOffset) / 2);
        MemoryFile cut(std::string("cut-") + name, bytes);

        // Installed before the open so that it records the messages of both the open and the read.
        ErrorCollector errors;
        Dataset dataset(GDALOpen(cut.Name(), GA_ReadOnly));
        if (dataset == nullptr) {
            ADD_FAILURE() << CPLGetLastErrorMsg();
            continue;
        }
        // The pixels are not needed. The call makes the driver decode the data, and ReadWithGdal
        // itself expects the read to succeed in spite of the damage.
        ReadWithGdal(dataset.get());
        EXPECT_TRUE(errors.Has(CE_Warning, "damaged")) << "no warning of the damage";
        EXPECT_FALSE(errors.HasAny(CE_Failure));
    }
}

// GDALOpen takes no open options, so the extended call is used; its null driver list leaves the
// choice of driver to GDAL.
Dataset OpenUpright(const char* name) {
    const char* const options[] = {"UPRIGHT=YES", nullptr};
    return Dataset(GDALOpenEx(name, GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options, nullptr));
}

// UPRIGHT=YES gives the library's upright picture and its upright geotransform, for every
// bundled and real sample; the hint says what the option changes.
TEST(GdalPlugin, UprightOptionGivesTheUprightPicture) {
    std::vector<std::string> files = SampleFiles(QZ_SAMPLES_DIR);
    const std::vector<std::string> real = SampleFiles(QZ_REAL_SAMPLES_DIR);
    files.insert(files.end(), real.begin(), real.end());
    bool sawTurned = false;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        ingr_image* image = nullptr;
        ASSERT_EQ(ingr_open_file(path.c_str(), nullptr, &image, nullptr), INGR_OK);
        ingr_info info{};
        ingr_get_info(image, &info);
        std::uint32_t width = 0, height = 0;
        std::size_t rowBytes = 0;
        // A turned picture has width and height exchanged, so the size is asked for with the same
        // flag as the read and is not taken from `info`, which describes the stored rows.
        ingr_get_layout(image, INGR_READ_UPRIGHT, &width, &height, nullptr, nullptr, &rowBytes);
        std::vector<unsigned char> upright(rowBytes * height);
        EXPECT_EQ(ingr_read_image(image, upright.data(), rowBytes, INGR_READ_UPRIGHT, nullptr),
                  INGR_OK);
        double want[6];
        const bool georeferenced = ingr_get_geotransform(image, INGR_READ_UPRIGHT, want) != 0;
        ingr_close(image);
        // A changed width shows a quarter turn. The flag stays set once a sample has shown it, and
        // the check after the loop fails if the samples contain no such picture, since the turning
        // would then be untested.
        sawTurned = sawTurned || width != info.width;

        const Dataset dataset = OpenUpright(path.c_str());
        ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
        ASSERT_EQ(GDALGetRasterXSize(dataset.get()), static_cast<int>(width));
        ASSERT_EQ(GDALGetRasterYSize(dataset.get()), static_cast<int>(height));
        EXPECT_TRUE(ReadWithGdal(dataset.get()) == upright) << "pixels differ from upright";
        // Lets the two helpers written for stored order serve here. They take the dimensions from
        // the GDAL dataset and read `pixels` alone from this structure, so the fields left empty
        // do not matter.
        LibraryRead asUpright;
        asUpright.info = info;
        asUpright.info.width = width;
        asUpright.info.height = height;
        asUpright.pixels = upright;
        ExpectRowChunksAsLibrary(dataset.get(), asUpright);
        ExpectWindowAsLibrary(dataset.get(), asUpright);
        double have[6];
        // GDAL and the library first have to agree on whether there is a map at all. The loop then
        // runs only when there is one, because `want` and `have` hold nothing to compare
        // otherwise.
        EXPECT_EQ(GDALGetGeoTransform(dataset.get(), have) == CE_None, georeferenced);
        for (int i = 0; georeferenced && i < 6; ++i) {
            EXPECT_DOUBLE_EQ(have[i], want[i]) << "geotransform " << i;
        }
        const char* hint = GDALGetMetadataItem(dataset.get(), "INGR_UPRIGHT_HINT", nullptr);
        ASSERT_NE(hint, nullptr);
        // Opened again without the option, because the hint is wanted from both views of the file.
        const Dataset stored(GDALOpen(path.c_str(), GA_ReadOnly));
        const char* storedHint = GDALGetMetadataItem(stored.get(), "INGR_UPRIGHT_HINT", nullptr);
        ASSERT_NE(storedHint, nullptr);
        // With orientation 4 the hint has to be present but need not name the option; with the
        // others it has to tell the user about UPRIGHT=YES.
        if (info.orientation != 4) {
            EXPECT_NE(std::string(storedHint).find("UPRIGHT=YES"), std::string::npos) << storedHint;
        }
    }
    EXPECT_TRUE(sawTurned) << "no sample is turned";

    if (fs::is_directory(QZ_REAL_SAMPLES_DIR)) {
        // 8bit_pal.cot holds uint32.cot's picture stored bottom first.
        const Dataset pal =
            OpenUpright((std::string(QZ_REAL_SAMPLES_DIR) + "/8bit_pal.cot").c_str());
        ASSERT_NE(pal, nullptr);
        // In stored order this file's checksum is the 4855 of the table of recorded sums. Turned
        // upright it has to become 4672, the sum of uint32.cot, because GDAL's checksum depends on
        // the order of the samples.
        EXPECT_EQ(GDALChecksumImage(GDALGetRasterBand(pal.get(), 1), 0, 0, 20, 20), 4672);
    }
    // The driver's declared list is checked as well, since that is where GDAL and its users find
    // out which open options exist.
    const char* options =
        GDALGetMetadataItem(GDALGetDriverByName("INGR"), GDAL_DMD_OPENOPTIONLIST, nullptr);
    ASSERT_NE(options, nullptr);
    EXPECT_NE(std::string(options).find("name='UPRIGHT'"), std::string::npos) << options;
}

// A file cut short: its pixels are the library's, fill included; until a read finds the
// damage every pixel is valid; then one mask for all bands is 0 exactly on the lines that
// show the fill, in stored order and upright.
TEST(GdalPlugin, MaskMarksTheLinesTheFileLost) {
    for (const char* name :
         {"type02-bottom-first.cot", "type02-palette-map.cot", "type24-group4.cit",
          "type27-colour.rgb", "type65-group4-rotated270.cit", "type65-grey-tiles.cot"}) {
        std::vector<unsigned char> bytes = FileBytes(std::string(QZ_SAMPLES_DIR) + "/" + name);
        const std::size_t dataOffset = 2 * (bytes[2] + 256u * bytes[3]) + 4;
        // Keeps two fifths of the data: 1000 bytes of it become 400. The assertion below makes
        // sure that this loses at least one line of the sample.
        bytes.resize(dataOffset + (bytes.size() - dataOffset) * 2 / 5);
        MemoryFile cut(std::string("masked-") + name, bytes);
        ingr_image* image = nullptr;
        // The library reads the same shortened bytes that GDAL gets through `cut`, so both see the
        // damage at the same place.
        ASSERT_EQ(ingr_open_memory(bytes.data(), bytes.size(), nullptr, &image, nullptr), INGR_OK);
        ingr_info info{};
        ingr_get_info(image, &info);
        // Which stored lines the library lost, a row of tiles (or a line) at a time.
        std::vector<bool> lost(info.height);
        std::size_t rowBytes = 0;
        // The layout is asked for with the flag that the row reads below use, so that `rowBytes`
        // fits the rows they return.
        ingr_get_layout(image, INGR_READ_PACKED_BITS, nullptr, nullptr, nullptr, nullptr,
                        &rowBytes);
        // A tiled file is read a whole row of tiles at a time, an untiled one line by line. The
        // last group may be shorter, which `count` allows for.
        const std::uint32_t step = info.tile_size != 0 ? info.tile_size : 1;
        std::vector<unsigned char> rows(rowBytes * step);
        for (std::uint32_t first = 0; first < info.height; first += step) {
            const std::uint32_t count = std::min(step, info.height - first);
            ingr_damage before{}, after{};
            ingr_get_damage(image, &before);
            ingr_read_rows(image, first, count, rows.data(), rowBytes, INGR_READ_PACKED_BITS,
                           nullptr);
            ingr_get_damage(image, &after);
            // The counters run on over the life of the handle, so the difference is what this one
            // call decoded. The missing lines are taken to be the last of the group: with 20 asked
            // for and 12 decoded, first + 12 to first + 19 are lost.
            for (std::uint32_t i = after.lines_decoded - before.lines_decoded; i < count; ++i) {
                lost[first + i] = true;
            }
        }
        std::size_t storedRowBytes = 0;
        ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &storedRowBytes);
        // A second read in full, without packed bits, gives the pixels that GDAL's stored-order
        // view has to match, fill included.
        std::vector<unsigned char> storedPixels(storedRowBytes * info.height);
        ingr_read_image(image, storedPixels.data(), storedRowBytes, 0, nullptr);
        ingr_close(image);
        ASSERT_TRUE(std::count(lost.begin(), lost.end(), true) > 0) << name;

        // Each view opens a dataset of its own, because the first mask check needs one on which no
        // read has found damage yet.
        for (const bool upright : {false, true}) {
            SCOPED_TRACE(std::string(name) + (upright ? " upright" : " stored"));
            ErrorCollector errors;
            const Dataset dataset =
                upright ? OpenUpright(cut.Name()) : Dataset(GDALOpen(cut.Name(), GA_ReadOnly));
            ASSERT_NE(dataset, nullptr);
            GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
            // Has to stay before ReadWithGdal: that read discovers the damage, after which the
            // answer is GMF_PER_DATASET.
            EXPECT_EQ(GDALGetMaskFlags(band), GMF_ALL_VALID);
            const std::vector<unsigned char> pixels = ReadWithGdal(dataset.get());
            // `storedPixels` holds stored order, so it can be compared in that pass alone.
            if (!upright) {
                EXPECT_TRUE(pixels == storedPixels) << "pixels differ from the library's";
            }
            EXPECT_EQ(GDALGetMaskFlags(band), GMF_PER_DATASET);
            const int width = GDALGetRasterXSize(dataset.get());
            const int height = GDALGetRasterYSize(dataset.get());
            std::vector<unsigned char> mask(static_cast<std::size_t>(width) *
                                            static_cast<std::size_t>(height));
            // The mask band is fetched after the read, since one fetched earlier would be GDAL's
            // own, from before the damage was known.
            ASSERT_EQ(GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, width, height, mask.data(),
                                   width, height, GDT_Byte, 0, 0),
                      CE_None);
            if (GDALGetRasterCount(dataset.get()) == 3) {
                // The same handle for bands 1 and 3 shows that the mask belongs to the dataset and
                // is not made anew for a band.
                EXPECT_EQ(GDALGetMaskBand(GDALGetRasterBand(dataset.get(), 3)),
                          GDALGetMaskBand(band));
            }
            // Upright, a turned picture's stored lines are its columns.
            const bool turned = upright && static_cast<std::uint32_t>(width) != info.width;
            const bool reversed =
                upright && (turned ? (info.orientation & 1u) != 0 : (info.orientation & 2u) != 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto index = static_cast<std::uint32_t>(turned ? x : y);
                    const std::uint32_t line = reversed ? info.height - 1 - index : index;
                    ASSERT_EQ(mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)],
                              lost[line] ? 0 : 255)
                        << "pixel " << x << "," << y;
                }
            }
        }
    }
}

// The driver claims what the library opens and nothing else: not bytes of another kind, not
// a header the library refuses.
TEST(GdalPlugin, IdentifiesWhatTheLibraryOpens) {
    GDALDriverH ingr = GDALGetDriverByName("INGR");
    ASSERT_NE(ingr, nullptr);
    const std::string sample = std::string(QZ_SAMPLES_DIR) + "/type65-group4-tiles.cit";
    // The unchanged sample has to be claimed first, or a driver that claimed nothing at all would
    // pass the two refusals below.
    EXPECT_EQ(GDALIdentifyDriver(sample.c_str(), nullptr), ingr);

    std::vector<unsigned char> bytes = FileBytes(sample);
    ASSERT_GT(bytes.size(), 200u);
    bytes[0] ^= 0xFF;  // header type no longer 0x0908
    MemoryFile other("other.bin", bytes);
    // Keeps messages of the drivers that look at these files out of the test's output. The checks
    // up to the pop are EXPECTs, so a failure cannot leave the handler installed for later tests.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    EXPECT_NE(GDALIdentifyDriver(other.Name(), nullptr), ingr);
    // The same XOR again restores the byte, so the next case differs from the sample in its line
    // width alone.
    bytes[0] ^= 0xFF;
    bytes[184] = 0xF0;  // pixels per line far past the limits
    // The number is little-endian, so this is its highest byte: with 0xF0 in the lowest, the width
    // is at least 0xFF0000F0, whatever the two middle bytes hold.
    bytes[187] = 0xFF;
    // A file of the system, which the driver opens by its path.
    const fs::path hostile =
        fs::temp_directory_path() / ("ingr-gdal-hostile-" + std::to_string(::getpid()) + ".cit");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before GDAL looks at it. The process id in its name keeps parallel runs apart.
    std::ofstream(hostile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_NE(GDALIdentifyDriver(hostile.c_str(), nullptr), ingr);
    CPLPopErrorHandler();
    fs::remove(hostile);
}

TEST(GdalPlugin, HostileHeadersAndUpdateAreRefusedAtOpen) {
    const std::vector<unsigned char> sample =
        FileBytes(std::string(QZ_SAMPLES_DIR) + "/type02-grey.cot");
    ASSERT_GT(sample.size(), 512u);
    // One change to a good header: `bytes` replace those at `offset`, and the file's length and
    // all other fields stay as they were. A refusal can thus be traced to the field that `what`
    // names.
    struct Patch {
        const char* what;
        std::size_t offset;
        std::vector<unsigned char> bytes;
    };
    const Patch patches[] = {
        {"width and height far past the limits",
         184,
         {0xF0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}},
        {"a data type that is not read (30, JPEG)", 4, {30, 0}},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.what);
        std::vector<unsigned char> bytes = sample;
        std::copy(patch.bytes.begin(), patch.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        MemoryFile hostile("hostile.cot", bytes);
        ErrorCollector errors;
        Dataset dataset(GDALOpen(hostile.Name(), GA_ReadOnly));
        EXPECT_EQ(dataset, nullptr);
        // The message has to contain the file's name, so that a user who opens many files can tell
        // which one was refused.
        EXPECT_TRUE(errors.Has(CE_Failure, "hostile.cot")) << "no error that names the file";
    }

    ErrorCollector errors;
    const std::string path = std::string(QZ_SAMPLES_DIR) + "/type02-grey.cot";
    // Other tests open this same sample for reading, so the refusal here comes from GA_Update.
    Dataset updated(GDALOpen(path.c_str(), GA_Update));
    EXPECT_EQ(updated, nullptr);
    EXPECT_TRUE(errors.Has(CE_Failure, "update"));
}

// CreateCopy into /vsimem/ of a picture held by GDAL's MEM driver, every type and tiled:
// the library reads the same samples back.
TEST(GdalPluginWrites, CreateCopyOfEveryTypeReadsBackTheSame) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    GDALDriverH ingr = GDALGetDriverByName("INGR");
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(ingr, nullptr);
    // `dataType` is text because it goes straight into the option string; `type` and `bands`
    // describe the MEM source that fits that code.
    struct Case {
        const char* dataType;
        int bands;
        GDALDataType type;
    };
    // Types 30 and 31 are left out because JPEG does not give back the exact samples that this
    // test compares; they have a test of their own.
    const Case cases[] = {{"2", 1, GDT_Byte},    {"3", 1, GDT_UInt16},  {"4", 1, GDT_UInt32},
                          {"5", 1, GDT_Float32}, {"6", 1, GDT_Float64}, {"9", 1, GDT_Byte},
                          {"10", 1, GDT_Byte},   {"24", 1, GDT_Byte},   {"27", 3, GDT_Byte},
                          {"28", 3, GDT_Byte},   {"29", 1, GDT_Byte}};
    // Neither side is a multiple of the tile size 20, so the edge tiles are partly filled: there
    // are 4 by 3 tiles, with 10 columns used in the last column of tiles and 5 rows in the last
    // row.
    constexpr int width = 70, height = 45;
    for (const Case& c : cases) {
        const bool bilevel =
            std::strcmp(c.dataType, "9") == 0 || std::strcmp(c.dataType, "24") == 0;
        const int sampleBytes = GDALGetDataTypeSizeBytes(c.type);
        const std::size_t pixelBytes = static_cast<std::size_t>(sampleBytes * c.bands);
        const std::size_t rowBytes = pixelBytes * width;
        std::vector<unsigned char> pixels(rowBytes * height);
        // The bilevel pattern changes in runs of 3 and shifts with each row of 70, so a misplaced
        // row shows. The other samples, floats too, are built from raw bytes, and the comparison
        // at the end is therefore by bytes and not by value.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = bilevel ? static_cast<unsigned char>((i / 3 + i / 70) % 2)
                                : static_cast<unsigned char>(i * 7 / 5);
        Dataset source(GDALCreate(memory, "", width, height, c.bands, c.type, nullptr));
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(
            GDALDatasetRasterIO(source.get(), GF_Write, 0, 0, width, height, pixels.data(), width,
                                height, c.type, c.bands, nullptr, sampleBytes * c.bands,
                                static_cast<int>(rowBytes), sampleBytes),
            CE_None);
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(std::string("DATA_TYPE=") + c.dataType + (tiled ? " tiled" : ""));
            const std::string name = std::string("/vsimem/written-") + c.dataType + ".cot";
            const std::string typeOption = std::string("DATA_TYPE=") + c.dataType;
            // The list ends at its first null, so the untiled case passes DATA_TYPE alone and its
            // BLOCKSIZE is not seen.
            const char* options[] = {typeOption.c_str(), tiled ? "TILED=YES" : nullptr,
                                     "BLOCKSIZE=20", nullptr};
            Dataset written(GDALCreateCopy(ingr, name.c_str(), source.get(), FALSE,
                                           const_cast<char**>(options), nullptr, nullptr));
            ASSERT_NE(written, nullptr) << CPLGetLastErrorMsg();
            // Closes the dataset first, so that whatever the driver or GDAL still held is in the
            // file before its buffer is examined.
            written.reset();
            vsi_l_offset size = 0;
            // FALSE leaves the buffer with the virtual file. The image reads from it directly, so
            // it has to be closed before VSIUnlink releases the memory.
            const GByte* bytes = VSIGetMemFileBuffer(name.c_str(), &size, FALSE);
            ingr_image* image = nullptr;
            ASSERT_EQ(
                ingr_open_memory(bytes, static_cast<std::size_t>(size), nullptr, &image, nullptr),
                INGR_OK);
            ingr_info info{};
            ingr_get_info(image, &info);
            EXPECT_EQ(info.data_type, tiled ? 65u : static_cast<unsigned>(std::atoi(c.dataType)));
            std::vector<unsigned char> read(pixels.size());
            EXPECT_EQ(ingr_read_image(image, read.data(), rowBytes, 0, nullptr), INGR_OK);
            ingr_close(image);
            EXPECT_EQ(read, pixels);
            // The tiled and untiled passes use the same name, so the file is removed before the
            // next pass creates its own.
            VSIUnlink(name.c_str());
        }
    }
}

// Create: blocks written out of order, band by band, with a geotransform and a colour table
// set before close.
TEST(GdalPluginWrites, CreateTakesBlocksInAnyOrder) {
    GDALDriverH ingr = GDALGetDriverByName("INGR");
    ASSERT_NE(ingr, nullptr);
    constexpr int width = 600, height = 3000;  // several blocks of rows
    const char* name = "/vsimem/created.cot";
    // No option names a type, so the driver has to choose one for three Byte bands; the check for
    // 28 below confirms the choice.
    Dataset created(GDALCreate(ingr, name, width, height, 3, GDT_Byte, nullptr));
    ASSERT_NE(created, nullptr) << CPLGetLastErrorMsg();
    double transform[6] = {100, 0.5, 0, 900, 0, -0.5};
    EXPECT_EQ(GDALSetGeoTransform(created.get(), transform), CE_None);
    std::vector<unsigned char> want(static_cast<std::size_t>(width) * height * 3);
    for (int band = 3; band >= 1; --band) {
        // Together with the bands running from last to first, this order means that no part of the
        // interleaved file is complete until band 1 arrives, and the rows do not arrive from top
        // to bottom either.
        for (int top : {2000, 0, 1000}) {
            std::vector<unsigned char> rows(static_cast<std::size_t>(width) * 1000);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The start value depends on band and piece, so exchanged bands or blocks would
                // show. Band 1 starts at 50 for top 0, and at 1050 for top 1000, which the cast
                // reduces modulo 256 to 26.
                rows[i] =
                    static_cast<unsigned char>(static_cast<std::size_t>(band * 50 + top) + i / 7);
                // `i` counts within the piece, `want` is interleaved over the whole picture. For
                // top 1000, i = 0 and band 2 the index is 1000 * 600 * 3 + 1 = 1800001.
                want[(static_cast<std::size_t>(top) * width + i) * 3 +
                     static_cast<std::size_t>(band - 1)] = rows[i];
            }
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(created.get(), band), GF_Write, 0, top, width,
                                   1000, rows.data(), width, 1000, GDT_Byte, 0, 0),
                      CE_None);
        }
    }
    // The file is written at close, from the rows collected until then, so there is nothing to
    // read back before this line.
    created.reset();
    vsi_l_offset size = 0;
    const GByte* bytes = VSIGetMemFileBuffer(name, &size, FALSE);
    ASSERT_NE(bytes, nullptr);
    ingr_image* image = nullptr;
    ASSERT_EQ(ingr_open_memory(bytes, static_cast<std::size_t>(size), nullptr, &image, nullptr),
              INGR_OK);
    ingr_info info{};
    ingr_get_info(image, &info);
    EXPECT_EQ(info.data_type, 28u);
    // Shows that the geotransform set on the new dataset reached the file's header.
    EXPECT_EQ(info.has_matrix, 1);
    std::vector<unsigned char> read(want.size());
    EXPECT_EQ(ingr_read_image(image, read.data(), static_cast<std::size_t>(width) * 3, 0, nullptr),
              INGR_OK);
    ingr_close(image);
    EXPECT_EQ(read, want);
    VSIUnlink(name);
}

// The library's own read of the file at `path` (GDAL's name: /vsimem/ too).
std::vector<unsigned char> LibraryPixels(const std::string& path, ingr_info& info) {
    // Loads the file through VSI and opens the bytes from memory, so that disk paths and /vsimem/
    // names take the same route. A file that cannot be read leaves `bytes` empty and is reported
    // as one that does not open; `info` is then untouched.
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (file != nullptr) {
        // The position at the end gives the size; the second seek goes back so that the read
        // starts at the first byte.
        VSIFSeekL(file, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(VSIFTellL(file)));
        VSIFSeekL(file, 0, SEEK_SET);
        EXPECT_EQ(VSIFReadL(bytes.data(), 1, bytes.size(), file), bytes.size());
        VSIFCloseL(file);
    }
    ingr_image* image = nullptr;
    if (ingr_open_memory(bytes.data(), bytes.size(), nullptr, &image, nullptr) != INGR_OK) {
        ADD_FAILURE() << path << " does not open";
        return {};
    }
    ingr_get_info(image, &info);
    std::size_t rowBytes = 0;
    ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &rowBytes);
    std::vector<unsigned char> pixels(rowBytes * info.height);
    EXPECT_EQ(ingr_read_image(image, pixels.data(), rowBytes, 0, nullptr), INGR_OK);
    ingr_close(image);
    return pixels;
}

#if defined(QZ_HAVE_JPEG)
// A MEM dataset of `bands` Byte bands holding `pixels` (bands interleaved).
Dataset MemoryDataset(int width, int height, int bands, std::vector<unsigned char>& pixels) {
    // The source takes its own copy of the samples through the write, so `pixels` may change or go
    // afterwards. It is not const because GDAL uses one buffer parameter for reading and writing.
    Dataset source(
        GDALCreate(GDALGetDriverByName("MEM"), "", width, height, bands, GDT_Byte, nullptr));
    EXPECT_NE(source, nullptr);
    EXPECT_EQ(GDALDatasetRasterIO(source.get(), GF_Write, 0, 0, width, height, pixels.data(), width,
                                  height, GDT_Byte, bands, nullptr, bands, width * bands, 1),
              CE_None);
    return source;
}

// DATA_TYPE=30 and 31 write JPEG tiles, tiled without TILED=YES, at JPEG_QUALITY: the file
// reads back as the library's own writing of the same rows reads; a palette that is not a
// grey ramp and a quality out of range are refused, and the options are declared.
TEST(GdalPluginWrites, CreateCopyWritesJpegTiles) {
    GDALDriverH ingr = GDALGetDriverByName("INGR");
    ASSERT_NE(ingr, nullptr);
    const std::string declared = GDALGetMetadataItem(ingr, GDAL_DMD_CREATIONOPTIONLIST, nullptr);
    EXPECT_NE(declared.find("name='JPEG_QUALITY'"), std::string::npos);
    EXPECT_NE(declared.find("<Value>31</Value>"), std::string::npos);
    constexpr int width = 150, height = 100;
    struct Case {
        int bands;
        const char* options[4];
        std::uint32_t tileSize, quality;
    };
    // The second case sets neither quality nor tile size, so it checks the defaults: 30, and a
    // tile of 256 that is larger than the whole 150 by 100 picture.
    const Case cases[] = {
        {3, {"DATA_TYPE=31", "JPEG_QUALITY=75", "BLOCKSIZE=64", nullptr}, 64, 75},
        {1, {"DATA_TYPE=30", nullptr}, 256, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        const auto bands = static_cast<std::size_t>(c.bands);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * bands);
        // 450 samples are one row of the three-band picture, or three rows of the grey one. The
        // largest value is 149 + 39 + 60 = 248, so the cast to a byte does not wrap.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i % 450) / 3 + (i / 450) % 40 + i % 3 * 30);
        const Dataset source = MemoryDataset(width, height, c.bands, pixels);
        const std::string name = "/vsimem/jpeg-written.cot";
        Dataset written(GDALCreateCopy(ingr, name.c_str(), source.get(), FALSE,
                                       const_cast<char**>(c.options), nullptr, nullptr));
        ASSERT_NE(written, nullptr) << CPLGetLastErrorMsg();
        written.reset();
        ingr_info info{};
        const std::vector<unsigned char> read = LibraryPixels(name, info);
        EXPECT_EQ(info.data_type, 65u);
        EXPECT_EQ(info.tile_type, c.bands == 3 ? 31u : 30u);
        EXPECT_EQ(info.tile_size, c.tileSize);
        EXPECT_EQ(info.jpeg_quality, c.quality);
        VSIUnlink(name.c_str());

        // JPEG changes the samples, so the result cannot be compared with `pixels`. The library
        // writes the same rows with the same settings instead, and the two files have to decode
        // alike.
        ingr_picture picture;
        ingr_default_picture(&picture);
        picture.data_type = 65;
        picture.tile_type = info.tile_type;
        picture.tile_size = c.tileSize;
        picture.width = width;
        picture.height = height;
        picture.jpeg_quality = c.quality;
        const fs::path direct =
            fs::temp_directory_path() / ("ingr-gdal-jpeg-" + std::to_string(::getpid()) + ".cot");
        ingr_writer* writer = nullptr;
        ASSERT_EQ(ingr_create_file(direct.c_str(), &picture, &writer, nullptr), INGR_OK);
        // Passes all rows in one call, packed without padding, hence the row size of width times
        // bands.
        ASSERT_EQ(ingr_write_rows(writer, height, pixels.data(),
                                  static_cast<std::size_t>(width) * bands, 0, nullptr),
                  INGR_OK);
        // The file is complete only once the writer has finished, so this has to come before
        // LibraryPixels reads it.
        ASSERT_EQ(ingr_finish(writer, nullptr), INGR_OK);
        ingr_info directInfo{};
        EXPECT_TRUE(read == LibraryPixels(direct.string(), directInfo));
        fs::remove(direct);
    }

    // All samples have index 3, and entry 3 is red, which makes the palette something other than a
    // grey ramp.
    std::vector<unsigned char> indices(static_cast<std::size_t>(width) * height, 3);
    const Dataset paletted = MemoryDataset(width, height, 1, indices);
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    const GDALColorEntry red{255, 0, 0, 255};
    GDALSetColorEntry(table, 3, &red);
    GDALSetRasterColorTable(GDALGetRasterBand(paletted.get(), 1), table);
    // The band has its own copy of the table by now, so the local one can be destroyed before the
    // dataset is used.
    GDALDestroyColorTable(table);
    const struct {
        const char* option;
        const char* message;
    } refusals[] = {
        {"DATA_TYPE=30", "a paletted band is not written as JPEG"},
        {"JPEG_QUALITY=0", "JPEG_QUALITY=0 is not 1 to 100"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.option);
        ErrorCollector errors;
        // The first refusal thus repeats DATA_TYPE=30, which changes nothing, and the second adds
        // the quality that is out of range.
        const char* options[] = {"DATA_TYPE=30", r.option, nullptr};
        Dataset refused(GDALCreateCopy(ingr, "/vsimem/refused.cot", paletted.get(), FALSE,
                                       const_cast<char**>(options), nullptr, nullptr));
        EXPECT_EQ(refused, nullptr);
        EXPECT_TRUE(errors.Has(CE_Failure, r.message));
        VSIStatBufL stat;
        // A nonzero result means that the name does not exist: a refused copy must not leave a
        // file behind.
        EXPECT_NE(VSIStatL("/vsimem/refused.cot", &stat), 0);
    }
}
#endif

// What a copy's progress callback saw of the folder the copy goes into.
struct CopyWatch {
    // Has to be set before the copy starts, because the first progress call looks into its parent
    // folder.
    fs::path target;
    int calls = 0;
    int cancelAt = -1;              // the call that cancels the copy; -1: none
    std::vector<std::string> seen;  // the folder's names at the first call
    std::string targetSeen;         // the target's contents then ("" when absent)
};

// An unreadable or empty file gives an empty string, which is why WatchCopy tests for existence
// first.
std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int CPL_STDCALL WatchCopy(double, const char*, void* context) {
    auto* watch = static_cast<CopyWatch*>(context);
    // The count is compared before it rises, so the first call is number 0, and the folder is
    // recorded then, while the copy is still under way.
    if (watch->calls++ == 0) {
        watch->seen = FolderNames(watch->target.parent_path());
        watch->targetSeen = fs::exists(watch->target) ? FileText(watch->target) : "";
    }
    // `calls` has already risen, hence the - 1: cancelAt = 1 stops the copy at its second call,
    // and -1 does not match any call. Returning FALSE asks for the cancellation.
    return watch->calls - 1 == watch->cancelAt ? FALSE : TRUE;
}

// A copy onto a plain path is written under a temporary name beside the target and renamed
// over it when whole: while it runs the target is absent or still the old file; a copy that
// fails (here cancelled midway) leaves the old file or nothing, and no temporary.
TEST(GdalPluginWrites, CreateCopyOntoAPathAppearsOnlyWhenWhole) {
    GDALDriverH ingr = GDALGetDriverByName("INGR");
    ASSERT_NE(ingr, nullptr);
    constexpr int width = 2000, height = 5000;  // rows read and written in several bands
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    // 251 does not divide the row length: each row starts 2000 % 251 = 243 values further on than
    // the one above, so rows written in the wrong place would show.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i % 251);
    Dataset source(GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, GDT_Byte, nullptr));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(source.get(), 1), GF_Write, 0, 0, width, height,
                           pixels.data(), width, height, GDT_Byte, 0, 0),
              CE_None);
    const fs::path folder =
        fs::temp_directory_path() / ("ingr-gdal-atomic-" + std::to_string(::getpid()));
    // Clears anything left under the same process id, since the checks below list everything in
    // the folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "copy.cot";
    // Returns whether the copy succeeded, and closes the new dataset before it does, so that the
    // checks that follow see the finished result. `errors` is declared first and therefore also
    // collects messages from that close.
    const auto copy = [&](CopyWatch& watch) {
        watch.target = target;
        ErrorCollector errors;  // the cancelled copies' messages
        Dataset written(
            GDALCreateCopy(ingr, target.c_str(), source.get(), FALSE, nullptr, WatchCopy, &watch));
        return written != nullptr;
    };

    CopyWatch cancelled;
    // The first call records the folder, the second cancels, so one run shows both the state
    // during the copy and the state after its failure.
    cancelled.cancelAt = 1;
    EXPECT_FALSE(copy(cancelled));
    ASSERT_EQ(cancelled.seen.size(), 1u);  // the temporary alone, under a hidden name
    EXPECT_EQ(cancelled.seen[0].rfind(".ingr-", 0), 0u) << cancelled.seen[0];
    // The temporary seen during the copy has to be gone once the copy has failed.
    EXPECT_TRUE(FolderNames(folder).empty());

    // The temporary stream closes with this statement, so the old contents are on disk before the
    // next copy begins.
    std::ofstream(target) << "an old file";
    CopyWatch overOld;
    overOld.cancelAt = 1;
    EXPECT_FALSE(copy(overOld));
    // While the copy ran, the target still held the old text; the two checks below show that it
    // does after the cancellation too, with nothing beside it.
    EXPECT_TRUE(overOld.targetSeen == "an old file");
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"copy.cot"}));
    EXPECT_TRUE(FileText(target) == "an old file");

    CopyWatch whole;
    EXPECT_TRUE(copy(whole));
    // More than two calls in a full copy confirm that a cancellation at the second call falls
    // before the end of the work.
    EXPECT_GT(whole.calls, 2);
    EXPECT_TRUE(whole.targetSeen == "an old file");
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"copy.cot"}));
    ingr_info info{};
    // No option is given, so one Byte band is stored uncompressed as type 2 and has to come back
    // exactly.
    EXPECT_TRUE(LibraryPixels(target.string(), info) == pixels);
    fs::remove_all(folder);
}

}  // namespace
