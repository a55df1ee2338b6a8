// The real sample files through the C interface: what their headers say, the checksums a
// widely used reader's test suite records for them (stored order, no colour table), and the
// relations between them (one picture stored several ways).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "LibraryHelpers.h"
#include "ReadHelpers.h"

namespace {

using ingrtest::Image;
using ingrtest::Pixels;

std::filesystem::path Sample(const char* name) {
    return qztest::SamplesDirectory() / name;
}

#define SKIP_WITHOUT_SAMPLES() \
    if (qztest::SamplesDirectory().empty()) GTEST_SKIP() << "no samples beside the project"

struct SampleCase {
    const char* file;
    std::uint32_t dataType, tileType, tileSize, width, height, bands, bitsPerSample;
    std::uint8_t orientation, lineHeaders;
    std::uint32_t colourEntries;
    std::uint32_t band;  // of the recorded checksum, counted from 0
    int checksum;        // -1: none to trust (see the tiled case below)
};

const SampleCase sampleCases[] = {
    {"frmt02.cot", 2, 2, 0, 200, 150, 1, 8, 4, 0, 0, 0, 26968},
    {"8bit_pal.cot", 2, 2, 0, 20, 20, 1, 8, 6, 0, 256, 0, 4855},
    {"8bit_rgb.cot", 28, 28, 0, 20, 20, 3, 8, 6, 0, 0, 1, 4855},
    {"uint32.cot", 4, 4, 0, 20, 20, 1, 32, 4, 0, 0, 0, 4672},
    {"frmt09.cot", 9, 9, 0, 189, 135, 1, 1, 6, 1, 256, 0, 23035},
    {"frmt10.cot", 10, 10, 0, 150, 100, 1, 8, 4, 1, 0, 0, 47031},
    {"frmt24.cit", 24, 24, 0, 189, 135, 1, 1, 6, 0, 256, 0, 23035},
    {"frmt27.cot", 27, 27, 0, 150, 100, 3, 8, 4, 0, 0, 1, 45616},
    {"frmt28.cot", 28, 28, 0, 150, 100, 3, 8, 4, 0, 0, 1, 45616},
    // The checksum recorded for it agrees with no reading of its tiles; it is compared with
    // frmt09.cot instead.
    {"frmt09t.cot", 65, 9, 128, 189, 135, 1, 1, 6, 0, 256, 0, -1},
};

class Samples : public testing::TestWithParam<SampleCase> {};

TEST_P(Samples, InfoAndRecordedChecksum) {
    SKIP_WITHOUT_SAMPLES();
    const SampleCase& c = GetParam();
    ingr_error error{};
    const Image image = ingrtest::OpenPath(Sample(c.file), &error);
    ASSERT_NE(image, nullptr) << error.message;
    ingr_info info{};
    ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
    EXPECT_EQ(info.data_type, c.dataType);
    EXPECT_EQ(info.tile_type, c.tileType);
    EXPECT_EQ(info.tile_size, c.tileSize);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bands, c.bands);
    EXPECT_EQ(info.bits_per_sample, c.bitsPerSample);
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.line_headers, c.lineHeaders);
    EXPECT_EQ(info.colour_entries, c.colourEntries);
    EXPECT_EQ(ingr_get_colour_table(image.get(), nullptr, 0), c.colourEntries);
    if (c.checksum < 0) return;
    const Pixels pixels = ingrtest::ReadImage(image.get());
    EXPECT_EQ(ingrtest::PeerChecksum(pixels, c.band), c.checksum);
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
    EXPECT_EQ(damage.lines_decoded, info.height);
}

INSTANTIATE_TEST_SUITE_P(Library, Samples, testing::ValuesIn(sampleCases),
                         [](const testing::TestParamInfo<SampleCase>& param) {
                             std::string name = param.param.file;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

Pixels ReadSample(const char* file, unsigned flags) {
    const Image image = ingrtest::OpenPath(Sample(file));
    if (image == nullptr) {
        ADD_FAILURE() << file << " does not open";
        return {};
    }
    return ingrtest::ReadImage(image.get(), flags);
}

TEST(LibrarySamples, TiledBilevelIsTheUntiledPicture) {
    SKIP_WITHOUT_SAMPLES();
    const Pixels tiled = ReadSample("frmt09t.cot", 0);
    const Pixels untiled = ReadSample("frmt09.cot", 0);
    EXPECT_EQ(tiled.width, untiled.width);
    EXPECT_EQ(tiled.height, untiled.height);
    EXPECT_TRUE(tiled.bytes == untiled.bytes);
}

// 8bit_pal.cot stores the lines of uint32.cot bottom first: upright, they agree.
TEST(LibrarySamples, UprightBottomFirstMatchesTopFirst) {
    SKIP_WITHOUT_SAMPLES();
    const Pixels bottomFirst = ReadSample("8bit_pal.cot", INGR_READ_UPRIGHT);
    const Pixels topFirst = ReadSample("uint32.cot", INGR_READ_UPRIGHT);
    ASSERT_EQ(bottomFirst.width, topFirst.width);
    ASSERT_EQ(bottomFirst.height, topFirst.height);
    ASSERT_EQ(topFirst.bytesPerSample, 4u);
    for (std::uint32_t i = 0; i < topFirst.width * topFirst.height; ++i) {
        std::uint32_t wide;
        std::memcpy(&wide, topFirst.bytes.data() + 4 * std::size_t{i}, sizeof wide);
        ASSERT_EQ(bottomFirst.bytes[i], wide) << "pixel " << i;
    }
    // Stored order differs: the first stored line of one is the last of the other.
    const Pixels stored = ReadSample("8bit_pal.cot", 0);
    EXPECT_FALSE(stored.bytes == bottomFirst.bytes);
}

// Through its table the bilevel picture is dark lines on white: value 1 shows white.
TEST(LibrarySamples, ColourExpansionOfBilevel) {
    SKIP_WITHOUT_SAMPLES();
    const Pixels values = ReadSample("frmt09.cot", 0);
    const Pixels colours = ReadSample("frmt09.cot", INGR_READ_EXPAND_COLOURS);
    ASSERT_EQ(colours.bands, 3u);
    ASSERT_EQ(colours.width, values.width);
    std::size_t white = 0;
    for (std::size_t i = 0; i < values.bytes.size(); ++i) {
        const std::uint8_t expected = values.bytes[i] == 1 ? 255 : 0;
        ASSERT_EQ(colours.bytes[3 * i], expected) << "pixel " << i;
        ASSERT_EQ(colours.bytes[3 * i + 1], expected);
        ASSERT_EQ(colours.bytes[3 * i + 2], expected);
        white += values.bytes[i];
    }
    EXPECT_GT(white, values.bytes.size() / 2) << "mostly white paper";
}

}  // namespace
