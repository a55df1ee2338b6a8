// What the part of a file that holds no data shows, through every read: the entry nearest
// white of a colour table, the white of bilevel and 8-bit pictures, 0 for samples that are
// not a picture; expanded reads give the colour, packed reads the bit, and tiles that store
// nothing show the same as lines cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LibraryHelpers.h"
#include "LineEncoders.h"
#include "TiledFileBuilder.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;
using ingrtest::Pixels;

// `file` with an Environ-V colour table behind the second header block: the header grows by
// the table's blocks, and the data (or tile directory) moves behind them.
Bytes WithColourTable(Bytes file, const std::vector<ingr_rgb>& table) {
    Bytes entries;
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const unsigned word : {static_cast<unsigned>(i), unsigned{table[i].red} << 8,
                                    unsigned{table[i].green} << 8, unsigned{table[i].blue} << 8}) {
            entries.push_back(static_cast<std::uint8_t>(word & 0xFF));
            entries.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    }
    entries.resize((entries.size() + 511) / 512 * 512);
    const std::size_t headerEnd = 2 * (std::size_t{file[2]} | std::size_t{file[3]} << 8) + 4;
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(headerEnd), entries.begin(),
                entries.end());
    const std::size_t words = (headerEnd + entries.size() - 4) / 2;
    file[2] = static_cast<std::uint8_t>(words & 0xFF);
    file[3] = static_cast<std::uint8_t>(words >> 8);
    file[512 + 20] = 2;
    const auto count = static_cast<std::uint32_t>(table.size());
    std::memcpy(file.data() + 512 + 24, &count, sizeof count);  // little-endian machines
    return file;
}

// A ramp of dark greys with one near-white entry that is not the last, and a whiter one past
// what a 1-bit sample reaches.
std::vector<ingr_rgb> GreyTable(std::size_t entries, std::size_t lightest) {
    std::vector<ingr_rgb> table;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto level = static_cast<std::uint8_t>(i == lightest ? 250 : i % 100);
        table.push_back({level, level, level});
    }
    return table;
}

struct FillCase {
    const char* name;
    std::uint16_t type;
    std::vector<ingr_rgb> table;
    std::uint32_t fill;  // the sample value
    bool white;
};

const FillCase fillCases[] = {
    {"grey", 2, {}, 255, true},
    {"grey_table", 2, GreyTable(256, 7), 7, true},
    {"bilevel", 9, {}, 0, true},
    {"bilevel_table", 9, {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}}, 1, true},
    {"bilevel_table_white_first", 9, {{255, 255, 255}, {0, 0, 0}}, 0, true},
    {"sixteen_bit", 3, {}, 0, false},
    {"sixteen_bit_table", 3, GreyTable(600, 300), 300, true},
    {"thirty_two_bit", 4, {}, 0, false},
    {"float", 5, {}, 0, false},
    {"colour", 28, {}, 255, true},
};

class Fill : public testing::TestWithParam<FillCase> {};

qztest::SamplePicture PictureOf(std::uint16_t type, std::uint32_t width, std::uint32_t height) {
    const std::size_t bytes = type == 9 || type == 24  ? std::size_t{(width + 7) / 8} * height
                              : type == 3              ? std::size_t{width} * height * 2
                              : type == 4 || type == 5 ? std::size_t{width} * height * 4
                              : type == 28             ? std::size_t{width} * height * 3
                                                       : std::size_t{width} * height;
    qztest::SamplePicture picture{type, width, height, {}};
    for (std::size_t i = 0; i < bytes; ++i) {
        picture.lines.push_back(static_cast<std::uint8_t>((i * 37 + 11) % 97));
    }
    return picture;
}

// The samples of a read, as values: bytes, bits or 16-bit words.
std::uint32_t SampleAt(const Pixels& pixels, std::uint32_t row, std::size_t index,
                       std::uint32_t sampleBytes) {
    const std::uint8_t* p = pixels.bytes.data() + row * pixels.rowBytes + index * sampleBytes;
    std::uint32_t value = 0;
    std::memcpy(&value, p, sampleBytes);  // little-endian machines
    return value;
}

// Data that ends after 6 of 10 lines: every sample of the last 4 lines shows the fill, as
// stored, expanded through the table and packed.
TEST_P(Fill, LinesThatAreLostShowTheFill) {
    const FillCase& c = GetParam();
    const qztest::SamplePicture picture = PictureOf(c.type, 13, 10);
    qztest::SamplePicture first6 = picture;
    first6.height = 6;
    first6.lines.resize(picture.lines.size() / 10 * 6);
    Bytes file = qztest::MakeUntiledFile(picture, false);
    file.resize(qztest::MakeUntiledFile(first6, false).size());
    if (!c.table.empty()) file = WithColourTable(file, c.table);
    const Image image = ingrtest::OpenBytes(file);
    ASSERT_NE(image, nullptr);
    int white = -1;
    EXPECT_EQ(ingr_get_fill_value(image.get(), &white), c.fill);
    EXPECT_EQ(white, c.white ? 1 : 0);

    ingr_info info{};
    ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
    const Pixels stored = ingrtest::ReadImage(image.get());
    const std::size_t samples = std::size_t{13} * info.bands;
    for (std::uint32_t row = 6; row < 10; ++row) {
        for (std::size_t i = 0; i < samples; ++i) {
            ASSERT_EQ(SampleAt(stored, row, i, info.bytes_per_sample), c.fill)
                << "row " << row << " sample " << i;
        }
    }
    ingr_damage damage{};
    ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.lines_decoded, 6u);

    if (!c.table.empty()) {
        const Pixels expanded = ingrtest::ReadImage(image.get(), INGR_READ_EXPAND_COLOURS);
        const ingr_rgb want = c.table[c.fill];
        for (std::uint32_t row = 6; row < 10; ++row) {
            for (std::size_t x = 0; x < 13; ++x) {
                const std::uint8_t* p = expanded.bytes.data() + row * expanded.rowBytes + 3 * x;
                ASSERT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes{want.red, want.green, want.blue}))
                    << "row " << row << " pixel " << x;
            }
        }
    }
    if (info.bits_per_sample == 1) {
        const Pixels packed = ingrtest::ReadImage(image.get(), INGR_READ_PACKED_BITS);
        // 13 pixels: a whole byte, then 5 pixels with the 3 unused bits 0.
        const Bytes want = c.fill != 0 ? Bytes{0xFF, 0xF8} : Bytes{0x00, 0x00};
        for (std::uint32_t row = 6; row < 10; ++row) {
            const std::uint8_t* line = packed.bytes.data() + row * packed.rowBytes;
            EXPECT_EQ(Bytes(line, line + 2), want) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Library, Fill, testing::ValuesIn(fillCases),
                         [](const testing::TestParamInfo<FillCase>& param) {
                             return std::string(param.param.name);
                         });

// Tiles: a tile that stores nothing and a tile cut short show the fill, in the whole-image
// read and in ingr_read_tile; bilevel tiles 12 wide share bytes with their neighbours.
TEST(LibraryFill, TilesWithoutDataShowTheFill) {
    const std::vector<ingr_rgb> table = GreyTable(256, 7);
    const auto picture = [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>((x * 3 + y * 5) % 90);
    };
    qztest::TiledFileBuilder builder = qztest::RawTiledPicture(picture, 16, 16, 8);
    builder.tiles[1].data.clear();                                   // stores nothing
    builder.tiles[3].data.resize(builder.tiles[3].data.size() / 2);  // cut: 4 of 8 lines
    builder.tiles[3].usedBytes = static_cast<std::uint32_t>(builder.tiles[3].data.size());
    const Image image = ingrtest::OpenBytes(WithColourTable(builder.Build(), table));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(ingr_get_fill_value(image.get(), nullptr), 7u);
    const Pixels pixels = ingrtest::ReadImage(image.get());
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const bool lost = (x >= 8 && y < 8) || (x >= 8 && y >= 12);
            ASSERT_EQ(pixels.bytes[y * pixels.rowBytes + x], lost ? 7 : picture(x, y))
                << x << "," << y;
        }
    }
    Bytes tile(64, 0xA5);
    ASSERT_EQ(ingr_read_tile(image.get(), 1, 0, tile.data(), 8, 0, nullptr), INGR_OK);
    EXPECT_EQ(tile, Bytes(64, 7));

    // Bilevel tiles 12 wide with the table's white as 1: a blank tile's bits are all set,
    // and its neighbour's stay as stored.
    qztest::TiledFileBuilder bilevel(24, 12, 12, 9);
    Bytes blackRuns;  // type 9 runs without line headers: one off run of 12 per line
    for (int line = 0; line < 12; ++line) {
        blackRuns.push_back(12);
        blackRuns.push_back(0);
    }
    bilevel.tiles = {qztest::TileContent{blackRuns, {}, {}}, qztest::TileContent{{}, {}, {}}};
    const Image bits =
        ingrtest::OpenBytes(WithColourTable(bilevel.Build(), {{0, 0, 0}, {255, 255, 255}}));
    ASSERT_NE(bits, nullptr);
    const Pixels packed = ingrtest::ReadImage(bits.get(), INGR_READ_PACKED_BITS);
    for (std::uint32_t y = 0; y < 12; ++y) {
        const std::uint8_t* line = packed.bytes.data() + y * packed.rowBytes;
        EXPECT_EQ(Bytes(line, line + 3), (Bytes{0x00, 0x0F, 0xFF})) << "line " << y;
    }
}

}  // namespace
