/*
 * Draws small pictures from formulas, codes them as Intergraph raster files in memory and returns
 * them sorted by name, each with a text that also fills the README's table. A formula gives a
 * pixel from its position; PackedPicture, SamplesPicture or ColourPicture gathers the pixels into
 * lines, and BuildUntiled or BuildTiledPicture adds header and coding. BuildTiled instead draws
 * tile by tile, and a few samples fill a builder directly. The formulas use neither random numbers
 * nor a clock, so they give the same pixels on each run. Group 4 code is decoded again before use,
 * and a mismatch ends the program.
 */
#include "SampleFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "IngrFileBuilder.h"
#include "JpegTiles.h"
#include "LibtiffG4.h"
#include "LineEncoders.h"
#include "TiledLinesWriter.h"
#include "core/format/HeaderFields.h"

namespace qzsamples {

namespace {

using qztest::IngrFileBuilder;
using qztest::SamplePicture;
using BilevelPicture = qztest::BilevelPixels;

// Ends the whole program with exit code 1, so EncodeGroup4 needs no failure value and its callers
// can use the code it returns without a test. The message names Group 4 coding, which fits both
// places that call this.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "qz_make_samples: Group 4 coding: %s\n", what.c_str());
    std::exit(1);
}

// The Group 4 code of a width x height picture, coded by libtiff. Decodes the code again
// with libtiff and stops the program if it does not give back the same picture.
Bytes EncodeGroup4(const BilevelPicture& picture, std::uint32_t width, std::uint32_t height) {
    const Bytes rows = qztest::PackBilevelRows(width, height, picture);
    Bytes code;
    std::vector<Bytes> decoded;
    try {
        code = qztest::EncodeG4WithLibtiff(width, height, rows.data());
        decoded = qztest::DecodeG4WithLibtiff(width, height, code);
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    const std::size_t stride = (width + 7u) / 8u;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!std::equal(decoded[y].begin(), decoded[y].end(),
                        rows.begin() + static_cast<std::ptrdiff_t>(y * stride))) {
            Fail("the code does not decode to the picture at line " + std::to_string(y));
        }
    }
    return code;
}

// A line drawing: a frame, a diagonal, a filled disc and a ring, in any size.
bool Drawing(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    // The frame is two pixels wide on each side. The tests add 2 to x and y rather than taking it
    // from w and h, which are unsigned and would wrap in a picture smaller than that.
    if (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) return true;
    const double u = static_cast<double>(x) / w;
    const double v = static_cast<double>(y) / h;
    if (std::abs(u - v) < 0.02) return true;
    // The offsets go back to pixels before the distance is taken, so disc and ring stay round when
    // w and h differ. Both scale with the shorter side: at 96 x 64 the disc's radius is 0.15 * 64
    // = 9.6 and the ring's 12.8.
    const double dx = (u - 0.3) * w;
    const double dy = (v - 0.6) * h;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double size = std::min(w, h);
    if (r < 0.15 * size) return true;
    const double rx = (u - 0.7) * w;
    const double ry = (v - 0.35) * h;
    const double ring = std::sqrt(rx * rx + ry * ry);
    // The 1.5 is in pixels and not scaled, so the ring's line stays about 3 pixels thick at any
    // size.
    return std::abs(ring - 0.2 * size) < 1.5;
}

// The ramp reaches 255 at the last column: with w = 61, x = 30 gives 255 * 30 / 60 = 127. The max
// keeps a picture one pixel wide from dividing by zero.
std::uint8_t Grey(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    // A left-to-right ramp with a darker band across the middle.
    auto level = static_cast<std::uint32_t>(255u * x / std::max(w - 1, 1u));
    if (y > h / 3 && y < 2 * h / 3) level = level / 2;
    return static_cast<std::uint8_t>(level);
}

// The pictures as the line writers take them: lines in the decoders' layout, samples in
// the machine's byte order, bilevel packed eight pixels a byte with the first in the top bit.
SamplePicture PackedPicture(std::uint16_t dataTypeCode, std::uint32_t w, std::uint32_t h,
                            const BilevelPicture& on) {
    // For w = 100 a line takes 13 bytes and its last 4 bits stay 0. The buffer starts as zeros and
    // the loop only sets bits, so pixels that are off need no step. x = 9 sets 0x80 >> 1 = 0x40 in
    // byte 1.
    const std::size_t lineBytes = (w + 7) / 8;
    SamplePicture picture{dataTypeCode, w, h, Bytes(lineBytes * h, 0)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            if (on(x, y))
                picture.lines[y * lineBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return picture;
}

// Appends each sample's bytes as they lie in memory, row by row, w * h * sizeof(Sample) bytes in
// all. Callers name Sample explicitly, because it cannot be deduced from a lambda through
// std::function, and it has to match dataTypeCode. `value` runs once per pixel, so a caller can
// gather figures in it, as the type 4 sample does.
template <typename Sample>
SamplePicture SamplesPicture(std::uint16_t dataTypeCode, std::uint32_t w, std::uint32_t h,
                             const std::function<Sample(std::uint32_t, std::uint32_t)>& value) {
    SamplePicture picture{dataTypeCode, w, h, {}};
    picture.lines.reserve(std::size_t{w} * h * sizeof(Sample));
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const Sample sample = value(x, y);
            std::uint8_t bytes[sizeof(Sample)];
            std::memcpy(bytes, &sample, sizeof(Sample));
            picture.lines.insert(picture.lines.end(), bytes, bytes + sizeof(Sample));
        }
    }
    return picture;
}

struct Rgb {
    std::uint8_t red, green, blue;
};

SamplePicture ColourPicture(std::uint16_t dataTypeCode, std::uint32_t w, std::uint32_t h,
                            const std::function<Rgb(std::uint32_t, std::uint32_t)>& colour) {
    SamplePicture picture{dataTypeCode, w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            picture.lines.insert(picture.lines.end(), {c.red, c.green, c.blue});
        }
    }
    return picture;
}

// Colour bars in the top half (repeat packets when run-length coded), ramps below (literals).
Rgb ColourBars(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    // Multiplying before dividing gives bars 0 to 3 of equal width: at w = 64 each takes 16
    // pixels. They come out red, green, blue and yellow, as bar 3 sets both red and green high.
    const std::uint32_t bar = 4 * x / w;
    if (y < h / 2) {
        return {static_cast<std::uint8_t>(bar == 0 || bar == 3 ? 230 : 20),
                static_cast<std::uint8_t>(bar == 1 || bar == 3 ? 200 : 30),
                static_cast<std::uint8_t>(bar == 2 ? 220 : 40)};
    }
    // Red divides by w - 1 to reach 255 at the last column, so w must be at least 2. Green divides
    // by the height of the lower half and stops short of 255: at h = 48 the last line gives 255 *
    // 23 / 24 = 244.
    const auto red = static_cast<std::uint8_t>(255u * x / (w - 1));
    return {red, static_cast<std::uint8_t>(255u * (y - h / 2) / (h - h / 2)),
            static_cast<std::uint8_t>(255u - red)};
}

// Height of a made-up landscape in 0..1 at (u, v) in 0..1: two hills, a ridge, a valley.
double Terrain(double u, double v) {
    const auto hill = [](double du, double dv, double spread) {
        return std::exp(-(du * du + dv * dv) / spread);
    };
    double height = 0.55 * hill(u - 0.3, v - 0.35, 0.04) + 0.45 * hill(u - 0.75, v - 0.65, 0.025) +
                    0.08 * std::sin(9 * u + 3 * v) * std::cos(7 * v) + 0.12;
    // Callers rely on 0..1: the heights are scaled by 3000 and have to fit 16 bits in type 3, and
    // the sunset adds half of it to a base of 0.25. The clamp keeps this true when the terms above
    // are changed.
    return std::clamp(height, 0.0, 1.0);
}

// The landscape as a map of classes, with a road across it.
enum class Land : std::uint8_t { water, lowland, forest, rock, snow, road };

// Tests the height limits from the lowest up, so each class needs only its upper bound: away from
// the road, 0.4 passes 0.2 and 0.32 and is forest. The road is tested after water, so it stops at
// the shore, and before the other classes, so it runs over them.
Land MapClass(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const double u = static_cast<double>(x) / w;
    const double v = static_cast<double>(y) / h;
    const double height = Terrain(u, v);
    if (height < 0.2) return Land::water;
    // The road follows v = 0.85 - 0.6 * u, so it climbs from left to right. Multiplying by h turns
    // the distance into lines: it covers less than one line to either side, whatever the picture's
    // height.
    if (std::abs((0.85 - 0.6 * u) - v) * h < 1.0) return Land::road;
    if (height < 0.32) return Land::lowland;
    if (height < 0.5) return Land::forest;
    if (height < 0.62) return Land::rock;
    return Land::snow;
}

// The grey level a map class is printed in.
std::uint8_t MapGrey(Land land) {
    // Indexed by the number of the class, so the order has to follow Land. The colour table of the
    // palette sample depends on the same order; a class that is added or moved changes both lists.
    constexpr std::uint8_t levels[] = {70, 170, 110, 200, 250, 20};
    return levels[static_cast<std::size_t>(land)];
}

// A whole untiled file of `picture` with what its header holds beyond the data.
struct UntiledHeader {
    bool lineHeaders = false;
    std::uint8_t orientation = 4;
    std::int16_t deviceResolution = 0;
    std::array<double, 16> matrix{};  // all zero: not georeferenced
    Bytes minimum{}, maximum{};       // stored as the sample type has them
    std::vector<Rgb> colourTable{};   // written as an Environ-V table
};

Bytes BuildUntiled(const SamplePicture& picture, const UntiledHeader& header) {
    Bytes file = qztest::MakeUntiledFile(picture, header.lineHeaders, header.orientation);
    namespace block1 = qz::headerBlock1;
    qztest::PutLE16At(file, block1::deviceResolution,
                      static_cast<std::uint16_t>(header.deviceResolution));
    // Each double's bits pass through an integer and are written as two little-endian halves, low
    // half first, so the file's bytes do not depend on the machine's byte order. All 16 entries
    // are written, zeros too.
    for (std::size_t i = 0; i < header.matrix.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &header.matrix[i], sizeof bits);
        const std::size_t at = block1::matrix + block1::matrixEntryBytes * i;
        qztest::PutLE32At(file, at, static_cast<std::uint32_t>(bits));
        qztest::PutLE32At(file, at + 4, static_cast<std::uint32_t>(bits >> 32));
    }
    // An empty vector copies nothing and leaves the field as MakeUntiledFile made it. A filled one
    // is copied at its full length, so it must not be longer than the field.
    std::copy(header.minimum.begin(), header.minimum.end(), file.begin() + block1::minimum);
    std::copy(header.maximum.begin(), header.maximum.end(), file.begin() + block1::maximum);
    if (!header.colourTable.empty()) {
        // The table follows block 2; the header grows by whole blocks to hold it.
        Bytes table;
        // An entry is four 16-bit words, the slot number and then red, green and blue, so six
        // colours take 48 bytes before the padding.
        for (std::size_t slot = 0; slot < header.colourTable.size(); ++slot) {
            const Rgb& c = header.colourTable[slot];
            qztest::PutLE16(table, static_cast<std::uint16_t>(slot));
            for (const std::uint8_t level : {c.red, c.green, c.blue}) {
                // The 8-bit level fills both bytes of its word, so 0 stays 0 and 255 becomes
                // 65535, the full range: 200 (0xC8) turns into 0xC8C8 = 51400.
                qztest::PutLE16(table, static_cast<std::uint16_t>(level << 8 | level));
            }
        }
        constexpr std::size_t block = qz::headerBlockSize;
        table.resize((table.size() + block - 1) / block * block, 0);
        // The insertion moves the picture data back by the table's length. The fields written
        // before and after it lie in blocks 1 and 2, ahead of the table, so their offsets stay
        // valid.
        file.insert(file.begin() + qz::colourTableOffset, table.begin(), table.end());
        // The field counts the header's 16-bit words after the first two, hence bytes / 2 - 2. It
        // has to include the table, or a reader would look for the picture data inside the header.
        qztest::PutLE16At(
            file, block1::wordsToFollow,
            static_cast<std::uint16_t>((qz::colourTableOffset + table.size()) / 2 - 2));
        qztest::PutLE16At(file, block + qz::headerBlock2::colorTableType, qz::colourTableEnvironV);
        qztest::PutLE32At(file, block + qz::headerBlock2::colourEntries,
                          static_cast<std::uint32_t>(header.colourTable.size()));
    }
    return file;
}

Bytes BuildTiledPicture(const SamplePicture& picture, std::uint32_t tileSize,
                        std::int16_t deviceResolution) {
    // TiledPicture starts from lines already drawn, whereas BuildTiled draws each tile by itself.
    // The header fields have to be set before Build, which turns the builder into the file's
    // bytes.
    qztest::TiledFileBuilder builder = qztest::TiledPicture(picture, tileSize);
    builder.header.deviceResolution = deviceResolution;
    builder.header.scanlineOrientation = 4;
    return builder.Build();
}

// A minimum or maximum field (8 bytes) holding a 32-bit unsigned sample.
Bytes Unsigned32Field(std::uint32_t value) {
    // The value comes first, low byte first, and zeros fill the rest: 3 is stored as 03 00 00 00
    // 00 00 00 00.
    Bytes bytes;
    qztest::PutLE32(bytes, value);
    bytes.resize(8, 0);
    return bytes;
}

// A tiled file: header, tile directory with one entry per tile, then the tiles' data in
// entry order, or in reverse with `reverseStoreOrder`. Tiles listed in `blankTiles` get no
// data and a size of 0.
struct TiledSample {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t tileSize;
    // 24 means Group 4; TileData writes uncompressed 8-bit grey for every other code.
    std::uint16_t tileDataTypeCode;
    std::uint8_t scanlineOrientation;
    bool reverseStoreOrder;
    // Tile numbers count along each row from the top: in a grid four tiles across, 5 is row 1,
    // column 1, both counted from 0.
    std::vector<std::size_t> blankTiles;
};

// Below this many bytes a tile of a row that lies wholly inside the image reads as blank,
// so short Group 4 codes are padded up to it.
constexpr std::size_t blankTileThreshold = 67;

Bytes TileData(const TiledSample& sample, std::uint32_t column, std::uint32_t row) {
    const std::uint32_t x0 = column * sample.tileSize;
    const std::uint32_t y0 = row * sample.tileSize;
    // The last column is cut to the picture: at 100 pixels in 32-pixel tiles, column 3 starts at
    // 96 and is 4 wide. The column has to lie inside the grid, as the subtraction is unsigned and
    // would wrap.
    const std::uint32_t lineWidth = std::min(sample.tileSize, sample.width - x0);
    if (sample.tileDataTypeCode == 24) {
        // T coded lines of the tile's width; lines below the image are white.
        Bytes code = EncodeGroup4(
            [&](std::uint32_t x, std::uint32_t y) {
                return y0 + y < sample.height &&
                       Drawing(x0 + x, y0 + y, sample.width, sample.height);
            },
            lineWidth, sample.tileSize);
        // The zeros follow the end-of-block pattern of the finished code, so they add nothing to
        // the picture, and they keep a nearly empty tile from being read as blank.
        if (code.size() < blankTileThreshold) code.resize(blankTileThreshold, 0);
        return code;
    }
    // Uncompressed: the lines that lie inside the image, each the tile's width long.
    Bytes bytes;
    // Unlike a Group 4 tile, one in the last row is stored short: at 80 x 60 in 32-pixel tiles the
    // bottom right tile is 16 x 28, so 448 bytes.
    for (std::uint32_t y = y0; y < std::min(y0 + sample.tileSize, sample.height); ++y) {
        for (std::uint32_t x = x0; x < x0 + lineWidth; ++x) {
            bytes.push_back(Grey(x, y, sample.width, sample.height));
        }
    }
    return bytes;
}

Bytes BuildTiled(const TiledSample& sample, std::int16_t deviceResolution) {
    qztest::TiledFileBuilder builder(sample.width, sample.height, sample.tileSize,
                                     sample.tileDataTypeCode);
    builder.header.deviceResolution = deviceResolution;
    builder.header.scanlineOrientation = sample.scanlineOrientation;
    for (std::uint32_t row = 0; row < builder.TilesDown(); ++row) {
        for (std::uint32_t column = 0; column < builder.TilesAcross(); ++column) {
            const std::size_t index = std::size_t{row} * builder.TilesAcross() + column;
            // A tile listed as blank is skipped, which leaves its data empty. The index counts row
            // by row, the order in which the builder keeps its tiles.
            if (std::find(sample.blankTiles.begin(), sample.blankTiles.end(), index) ==
                sample.blankTiles.end()) {
                builder.tiles[index].data = TileData(sample, column, row);
            }
        }
    }
    if (sample.reverseStoreOrder) {
        // k runs from the size down to 1 and k - 1 is stored, because an unsigned index cannot go
        // below 0 to end the loop. Six tiles give the order 5, 4, 3, 2, 1, 0.
        for (std::size_t k = builder.tiles.size(); k > 0; --k) builder.fileOrder.push_back(k - 1);
    }
    return builder.Build();
}

// The types and header contents that the reader library reads beyond the filter.
void AddLibrarySamples(std::vector<SampleFile>& samples) {
    constexpr std::uint32_t mapW = 96, mapH = 64;
    // The position is divided by the picture's own size, so the samples of 96 x 64, 48 x 32 and 32
    // x 24 show the same landscape, only more or less finely.
    const auto metres = [](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        return 3000.0 * Terrain(static_cast<double>(x) / w, static_cast<double>(y) / h);
    };
    samples.push_back(
        {"type03-elevation.cot",
         "type 3, 96 x 64 16-bit heights (0 to 3000) of a landscape with two hills, 100 dpi",
         BuildUntiled(SamplesPicture<std::uint16_t>(3, mapW, mapH,
                                                    [&](std::uint32_t x, std::uint32_t y) {
                                                        return static_cast<std::uint16_t>(
                                                            metres(x, y, mapW, mapH));
                                                    }),
                      {.deviceResolution = -100})});
    {
        // Heights in millimetres on a 60 m grid whose upper-left corner is at (440690,
        // 3751290), north-up: the matrix's y runs up and its translation is the centre of the
        // first stored pixel, half a pixel in from that corner.
        constexpr std::uint32_t w = 48, h = 32;
        // The lambda below updates both while SamplesPicture calls it, so the picture has to be
        // built before the header takes its limits from them. They start at opposite ends of the
        // range so that the first height can replace either.
        std::uint32_t lowest = UINT32_MAX, highest = 0;
        const SamplePicture picture =
            SamplesPicture<std::uint32_t>(4, w, h, [&](std::uint32_t x, std::uint32_t y) {
                // Up to 3000 * 1000 = 3,000,000, which needs the 32-bit samples of type 4.
                const auto millimetres = static_cast<std::uint32_t>(1000 * metres(x, y, w, h));
                lowest = std::min(lowest, millimetres);
                highest = std::max(highest, millimetres);
                return millimetres;
            });
        UntiledHeader header;
        // Four entries a row: 60 scales x and y, and the fourth entry of each of the first two
        // rows is the translation, 440690 + 30 and 3751290 - 30, half a pixel of 60 m from the
        // corner.
        header.matrix = {60, 0, 0, 440720, 0, 60, 0, 3751260, 0, 0, 1, 0, 0, 0, 0, 1};
        header.minimum = Unsigned32Field(lowest);
        header.maximum = Unsigned32Field(highest);
        samples.push_back({"type04-georeferenced.cot",
                           "type 4, 48 x 32 32-bit heights in millimetres, georeferenced north-up "
                           "(60 m pixels, upper-left corner 440690, 3751290), minimum and "
                           "maximum stored",
                           BuildUntiled(picture, header)});
    }
    {
        // A wave pattern: -1 to 1 spreading from two centres.
        const auto waves = [](std::uint32_t x, std::uint32_t y) {
            const double a = std::hypot(x - 12.0, y - 10.0), b = std::hypot(x - 40.0, y - 26.0);
            // Halving the sum of two sines keeps it within -1 to 1.
            return 0.5 * (std::sin(a / 2.5) + std::sin(b / 3.0));
        };
        samples.push_back(
            {"type05-float-waves.cot",
             "type 5, 48 x 32 32-bit float wave pattern from two centres (-1 to 1)",
             BuildUntiled(SamplesPicture<float>(5, 48, 32,
                                                [&](std::uint32_t x, std::uint32_t y) {
                                                    return static_cast<float>(waves(x, y));
                                                }),
                          {})});
        samples.push_back(
            {"type06-double-heights.cot",
             "type 6, 32 x 24 64-bit float heights (0 to 3000) of the landscape",
             BuildUntiled(SamplesPicture<double>(6, 32, 24,
                                                 [&](std::uint32_t x, std::uint32_t y) {
                                                     return metres(x, y, 32, 24);
                                                 }),
                          {})});
    }
    // Serves both the untiled and the tiled type 10 map, each at its own size. The inner lambda
    // copies w and h, so it does not depend on the outer call's variables.
    const auto mapGrey = [](std::uint32_t w, std::uint32_t h) {
        return SamplesPicture<std::uint8_t>(10, w, h, [=](std::uint32_t x, std::uint32_t y) {
            return MapGrey(MapClass(x, y, w, h));
        });
    };
    samples.push_back(
        {"type10-map.cot",
         "type 10, 96 x 64 8-bit run-length map in greys (water, fields, forest, "
         "rock, snow, a road), line headers, 200 dpi",
         BuildUntiled(mapGrey(mapW, mapH), {.lineHeaders = true, .deviceResolution = -200})});
    {
        // A landscape at sunset: sky from orange to blue, the sun, dark hills.
        constexpr std::uint32_t w = 64, h = 48;
        const auto scene = [](std::uint32_t x, std::uint32_t y) -> Rgb {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            // v counts down from the top, so 1 - v is the height above the bottom edge. The
            // skyline follows one row of the landscape (v = 0.4) and lies between a quarter and
            // three quarters of the picture's height. Testing it first lets the hills hide the sun
            // and the sky.
            if (1.0 - v < 0.25 + 0.5 * Terrain(u, 0.4)) {
                return {static_cast<std::uint8_t>(30 + 40 * v),
                        static_cast<std::uint8_t>(60 + 50 * v), 30};
            }
            if (std::hypot(u - 0.7, v - 0.3) < 0.1) return {255, 230, 120};
            return {static_cast<std::uint8_t>(80 + 170 * v), static_cast<std::uint8_t>(90 + 60 * v),
                    static_cast<std::uint8_t>(200 - 120 * v)};
        };
        samples.push_back(
            {"type28-rgb-sunset.cot",
             "type 28, 64 x 48 uncompressed 24-bit colour: hills against a sunset "
             "sky with the sun, 96 dpi",
             BuildUntiled(ColourPicture(28, w, h, scene), {.deviceResolution = -96})});
    }
    {
        // A grey wedge in eight steps under the line drawing, in black.
        constexpr std::uint32_t w = 96, h = 64;
        samples.push_back(
            {"type29-byteruns.cot",
             "type 29, 96 x 64 8-bit byte runs: the line drawing in black over a grey wedge of "
             "eight steps, 150 dpi",
             BuildUntiled(SamplesPicture<std::uint8_t>(29, w, h,
                                                       [](std::uint32_t x, std::uint32_t y) {
                                                           if (Drawing(x, y, w, h))
                                                               return std::uint8_t{0};
                                                           // Integer division makes eight steps of 12 pixels,
                                                           // from 255 down to 255 - 24 * 7 = 87, so the darkest
                                                           // still stands apart from the black drawing.
                                                           return static_cast<std::uint8_t>(
                                                               255 - 24 * (8 * x / w));
                                                       }),
                          {.deviceResolution = -150})});
    }
    {
        // An arrow pointing up over a sky that darkens downwards, stored bottom line first.
        constexpr std::uint32_t w = 40, h = 48;
        const SamplePicture upright =
            SamplesPicture<std::uint8_t>(2, w, h, [](std::uint32_t x, std::uint32_t y) {
                // x is unsigned and would wrap left of column 20, so it becomes an int before the
                // subtraction.
                const auto dx = static_cast<std::uint32_t>(std::abs(static_cast<int>(x) - 20));
                const bool head = y >= 6 && y < 22 && dx <= y - 6;
                const bool shaft = y >= 22 && y < 42 && dx <= 4;
                if (head || shaft) return std::uint8_t{0};
                return static_cast<std::uint8_t>(250 - 3 * y);
            });
        SamplePicture stored = upright;
        for (std::uint32_t y = 0; y < h; ++y) {
            std::copy_n(upright.lines.begin() + (h - 1 - y) * w, w, stored.lines.begin() + y * w);
        }
        samples.push_back({"type02-bottom-first.cot",
                           "type 2, 40 x 48 8-bit arrow pointing up over a sky that darkens "
                           "downwards, scan-line orientation 6: lines stored bottom first",
                           BuildUntiled(stored, {.orientation = 6})});
    }
    {
        // The map's classes as indices into an Environ-V colour table.
        const std::vector<Rgb> colours = {{40, 90, 200},   {200, 220, 120}, {30, 120, 40},
                                          {140, 130, 120}, {250, 250, 250}, {200, 30, 30}};
        samples.push_back(
            {"type02-palette-map.cot",
             "type 2, 96 x 64 map of classes (water, fields, forest, rock, snow, a road) as "
             "indices into a 6-entry Environ-V colour table",
             BuildUntiled(SamplesPicture<std::uint8_t>(2, mapW, mapH,
                                                       [&](std::uint32_t x, std::uint32_t y) {
                                                           // The class number itself is the pixel, so entry n
                                                           // of `colours` has to be the colour of class n in
                                                           // Land; entry 5, the last, is the road.
                                                           return static_cast<std::uint8_t>(
                                                               MapClass(x, y, mapW, mapH));
                                                       }),
                          {.colourTable = colours})});
    }
    samples.push_back({"type65-runlength-tiles.cot",
                       "type 65, 100 x 70 bilevel drawing in 32-pixel type 9 run-length tiles "
                       "(short last column and row), 300 dpi",
                       BuildTiledPicture(PackedPicture(9, 100, 70,
                                                       [](std::uint32_t x, std::uint32_t y) {
                                                           return Drawing(x, y, 100, 70);
                                                       }),
                                         32, -300)});
    {
        SamplePicture map = mapGrey(90, 60);
        samples.push_back({"type65-map-runs-tiles.cot",
                           "type 65, 90 x 60 map in greys in 32-pixel type 10 run-length tiles "
                           "(short last column and row), 300 dpi",
                           BuildTiledPicture(map, 32, -300)});
    }
    {
        // Shaded relief of the landscape, lit from the upper left, as an orthophoto would be
        // tiled: the size and tile size of real JPEG-tiled files, quality 30 without a packet.
        const auto relief = [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
            // As doubles these make x / w a fraction; integer division would give 0 for every
            // pixel.
            constexpr double w = 200, h = 150;
            const double u = x / w, v = y / h;
            const double slope = (Terrain(u + 0.01, v + 0.01) - Terrain(u - 0.01, v - 0.01)) * 8;
            // Clamped before the cast below, since converting a double outside the range of a byte
            // is undefined in C++.
            const double level = std::clamp(60 + 150 * Terrain(u, v) - 90 * slope, 0.0, 255.0);
            const auto grey = static_cast<std::uint8_t>(level);
            return {grey, grey, grey};
        };
        qztest::JpegTiledFile tiled = qztest::JpegTiledPicture(false, 200, 150, 128, 30, relief);
        tiled.builder.header.deviceResolution = -300;
        samples.push_back({"type65-jpeg-grey-tiles.cot",
                           "type 65, 200 x 150 shaded relief in 128-pixel JPEG grey tiles (type "
                           "30; edge tiles coded whole, shown clipped), no quality packet (30)",
                           tiled.builder.Build()});
    }
    {
        // The landscape in map colours with its shading, quality 30 in the packet.
        const auto colours = [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
            constexpr double w = 200, h = 150;
            const double u = x / w, v = y / h;
            const double height = Terrain(u, v);
            const double shade = std::clamp(
                1.0 - 4 * (Terrain(u + 0.01, v + 0.01) - Terrain(u - 0.01, v - 0.01)), 0.5, 1.3);
            // The height limits are those of MapClass, tested from the top down and without the
            // road; the starting colour stays where none is reached.
            double r = 40, g = 90, b = 200;  // water
            if (height >= 0.62) {
                r = g = b = 245;
            } else if (height >= 0.5) {
                r = 140, g = 125, b = 110;
            } else if (height >= 0.32) {
                r = 40, g = 120, b = 50;
            } else if (height >= 0.2) {
                r = 190, g = 210, b = 120;
            }
            const auto channel = [&](double c) {
                // Snow in full light would be 245 * 1.3 = 318.5, too much for a byte, so the
                // product is clamped before it is converted.
                return static_cast<std::uint8_t>(std::clamp(c * shade, 0.0, 255.0));
            };
            return {channel(r), channel(g), channel(b)};
        };
        // The tiles are coded at quality 30, and the packet added below states 30 as well; the two
        // have to change together, or the packet would misstate how the tiles were coded.
        qztest::JpegTiledFile tiled = qztest::JpegTiledPicture(true, 200, 150, 64, 30, colours);
        tiled.builder.header.deviceResolution = -300;
        samples.push_back({"type65-jpeg-colour-tiles.cot",
                           "type 65, 200 x 150 landscape in map colours in 64-pixel JPEG colour "
                           "tiles (type 31, YCbCr 2 x 1; edge tiles clipped), quality 30 in the "
                           "application packet",
                           qztest::WithJpegQualityPacket(tiled.builder.Build(), 30)});
    }
}

}  // namespace

// Builds every file in memory and writes none to disk. A new sample can be added at any place here
// or in AddLibrarySamples, because the sort at the end decides its position.
std::vector<SampleFile> BuildSamples() {
    std::vector<SampleFile> samples;
    {
        IngrFileBuilder file;
        file.dataTypeCode = 2;
        file.pixelsPerLine = 61;  // rows of an odd length: the bitmap pads them
        file.numberOfLines = 40;
        file.deviceResolution = -150;
        file.scanlineOrientation = 4;
        for (std::uint32_t y = 0; y < file.numberOfLines; ++y) {
            for (std::uint32_t x = 0; x < file.pixelsPerLine; ++x) {
                file.data.push_back(Grey(x, y, file.pixelsPerLine, file.numberOfLines));
            }
        }
        samples.push_back({"type02-grey.cot",
                           "type 2, 61 x 40 uncompressed 8-bit grey ramp with a dark band, 150 dpi",
                           file.Build()});
    }
    {
        // Each line behind its line header, runs starting with off (0): the layout of real
        // files, which the filter reads as the same picture.
        const SamplePicture picture = PackedPicture(
            9, 96, 64, [](std::uint32_t x, std::uint32_t y) { return Drawing(x, y, 96, 64); });
        samples.push_back({"type09-runlength.cot",
                           "type 9, 96 x 64 bilevel run-length drawing (frame, diagonal, disc, "
                           "ring), line headers, 400 dpi",
                           BuildUntiled(picture, {.lineHeaders = true, .deviceResolution = -400})});
    }
    {
        IngrFileBuilder file;
        file.dataTypeCode = 24;
        file.pixelsPerLine = 120;
        file.numberOfLines = 80;
        file.deviceResolution = 10;  // a pixel of 0.1 mm: 254 dpi
        file.scanlineOrientation = 4;
        // The picture reads its size from `file`, so pixelsPerLine and numberOfLines have to be
        // set before this call.
        file.data = EncodeGroup4(
            [&](std::uint32_t x, std::uint32_t y) {
                return Drawing(x, y, file.pixelsPerLine, file.numberOfLines);
            },
            file.pixelsPerLine, file.numberOfLines);
        samples.push_back({"type24-group4.cit",
                           "type 24, 120 x 80 CCITT Group 4 drawing, resolution given as a 0.1 mm "
                           "pixel (254 dpi)",
                           file.Build()});
    }
    {
        IngrFileBuilder file;
        file.dataTypeCode = 27;
        file.pixelsPerLine = 64;
        file.numberOfLines = 48;
        file.deviceResolution = 0;  // no resolution: the filter module reports 200 dpi
        file.scanlineOrientation = 4;
        file.data = qztest::EncodeLines(ColourPicture(27, 64, 48,
                                                      [](std::uint32_t x, std::uint32_t y) {
                                                          return ColourBars(x, y, 64, 48);
                                                      }),
                                        false);
        samples.push_back({"type27-colour.rgb",
                           "type 27, 64 x 48 colour bars over colour ramps, byte run-length "
                           "planes, no resolution (the filter module reports 200 dpi)",
                           file.Build()});
    }
    // Tile 5 of the 4 x 3 grid is row 1, column 1, which lies wholly inside the picture, so the
    // gap shows as a white square in the drawing.
    samples.push_back({"type65-group4-tiles.cit",
                       "type 65, 100 x 70 in 32-pixel Group 4 tiles (short last column and row), "
                       "one blank tile left white, 300 dpi",
                       BuildTiled({100, 70, 32, 24, 4, false, {5}}, -300)});
    samples.push_back({"type65-grey-tiles.cot",
                       "type 65, 80 x 60 in 32-pixel uncompressed 8-bit tiles stored in reverse "
                       "order, 300 dpi",
                       BuildTiled({80, 60, 32, 2, 4, true, {}}, -300)});
    // 90 x 60 is the size as stored, and the drawing is made in stored coordinates; orientation 1
    // only changes how a reader turns it. Two tiles hold it, 64 and 26 pixels wide.
    samples.push_back({"type65-group4-rotated270.cit",
                       "type 65, 90 x 60 Group 4 tiles, scan-line orientation 1 (lines are "
                       "columns, the first at the right): upright it is 60 x 90, the stored rows "
                       "turned a quarter clockwise, as the filter module hands it back",
                       BuildTiled({90, 60, 64, 24, 1, false, {}}, -300)});
    samples.push_back({"type65-grey-rotated90.cot",
                       "type 65, 70 x 40 uncompressed tiles, scan-line orientation 2 (lines are "
                       "columns, the first at the left, bottom to top): upright it is 40 x 70, "
                       "the stored rows turned a quarter counterclockwise, as the filter module "
                       "hands it back",
                       BuildTiled({70, 40, 32, 2, 2, false, {}}, -300)});
    AddLibrarySamples(samples);
    {
        // Tiles of type 32 (JPEG CMYK), whose coding nobody has described: what is refused.
        qztest::TiledFileBuilder builder(64, 64, 64, 32);
        builder.header.scanlineOrientation = 4;
        builder.tiles[0].data = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xD9};
        samples.push_back({"refused-type32-cmyk.cot",
                           "type 65, 64 x 64 in one tile of type 32 (JPEG CMYK): refused, and "
                           "--info says why (its component layout and tables are not known)",
                           builder.Build()});
    }
    // The names all differ, so the order is the same on each run although std::sort is not stable.
    // It is plain character order, which puts the `refused-` file ahead of the `type` ones.
    std::sort(samples.begin(), samples.end(),
              [](const SampleFile& a, const SampleFile& b) { return a.name < b.name; });
    return samples;
}

std::string SamplesReadme(const std::vector<SampleFile>& samples) {
    std::string text =
        "# Sample files\n\n"
        "Small Intergraph raster files made by `generator/` (`qz_make_samples`, built with the\n"
        "tests) from drawn pictures, coded with the tests' file writers (`tests/support/`);\n"
        "untiled Group 4 data and Group 4 tiles are coded with libtiff. Regenerate them with\n"
        "`build/samples/generator/qz_make_samples samples`; the test suite checks that the\n"
        "files here are what the generator makes. Every file but the `refused-` one reads\n"
        "whole in the reader library; the filter module reads types 2, 9, 24, 27 and 65 with\n"
        "Group 4 or uncompressed tiles. JPEG tiles are coded with libjpeg.\n\n"
        "Every sample stores its lines as rows from the top, scan-line orientation 4, unless\n"
        "it exists to show another orientation, which its name and its row below say. The\n"
        "orientation byte tells how the stored lines lie on the picture: 4 to 7 store them\n"
        "as rows (5 and 7 right to left, 6 and 7 bottom first), while 0 to 3 store them as\n"
        "columns (1 and 3 the first at the right, 2 and 3 bottom to top). `ingr-convert`\n"
        "writes the picture upright, each stored line of a file of orientation 0 to 3 in a\n"
        "column, so a viewer that shows the stored lines as rows (`--as-stored`, or GDAL)\n"
        "shows such a picture turned or mirrored over its diagonal; `ingr-convert --info`\n"
        "names the orientation in these words.\n\n"
        "| file | what it shows |\n|---|---|\n";
    for (const SampleFile& sample : samples) {
        // Name and text go in as they are, so neither may hold a vertical bar or a line break,
        // which would break up the table row.
        text += "| " + sample.name + " | " + sample.shows + " |\n";
    }
    return text;
}

}  // namespace qzsamples
