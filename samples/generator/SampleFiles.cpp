#include "SampleFiles.h"

#include <algorithm>
#include <cmath>

#include "IngrFileBuilder.h"

namespace qzsamples {

namespace {

using qztest::IngrFileBuilder;

// A line drawing: a frame, a diagonal, a filled disc and a ring, in any size.
bool Drawing(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) return true;
    const double u = static_cast<double>(x) / w;
    const double v = static_cast<double>(y) / h;
    if (std::abs(u - v) < 0.02) return true;
    const double dx = (u - 0.3) * w;
    const double dy = (v - 0.6) * h;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double size = std::min(w, h);
    if (r < 0.15 * size) return true;
    const double rx = (u - 0.7) * w;
    const double ry = (v - 0.35) * h;
    const double ring = std::sqrt(rx * rx + ry * ry);
    return std::abs(ring - 0.2 * size) < 1.5;
}

std::uint8_t Grey(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    // A left-to-right ramp with a darker band across the middle.
    auto level = static_cast<std::uint32_t>(255u * x / std::max(w - 1, 1u));
    if (y > h / 3 && y < 2 * h / 3) level = level / 2;
    return static_cast<std::uint8_t>(level);
}

// Type 9 line records: an unused word, the run count + 1, an unused word, then runs that
// start with black and alternate.
Bytes Type9Data(std::uint32_t w, std::uint32_t h) {
    Bytes data;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::vector<std::uint16_t> runs;
        bool black = true;
        std::uint32_t x = 0;
        while (x < w) {
            std::uint32_t length = 0;
            while (x + length < w && Drawing(x + length, y, w, h) == black) ++length;
            runs.push_back(static_cast<std::uint16_t>(length));
            x += length;
            black = !black;
        }
        qztest::PutLE16(data, 0x5900);
        qztest::PutLE16(data, static_cast<std::uint16_t>(runs.size() + 1));
        qztest::PutLE16(data, 0);
        for (const std::uint16_t run : runs) qztest::PutLE16(data, run);
    }
    return data;
}

// One colour plane of type 27: a count byte 1..127 is followed by that many literal bytes,
// -1..-128 by one byte repeated that many times.
void PutPlaneRuns(Bytes& data, const Bytes& plane) {
    std::size_t x = 0;
    while (x < plane.size()) {
        std::size_t repeat = 1;
        while (x + repeat < plane.size() && plane[x + repeat] == plane[x] && repeat < 128) {
            ++repeat;
        }
        if (repeat >= 3) {
            data.push_back(static_cast<std::uint8_t>(256 - repeat));
            data.push_back(plane[x]);
            x += repeat;
            continue;
        }
        std::size_t literal = 0;
        while (x + literal < plane.size() && literal < 127) {
            const std::size_t at = x + literal;
            if (at + 2 < plane.size() && plane[at] == plane[at + 1] && plane[at] == plane[at + 2]) {
                break;
            }
            ++literal;
        }
        data.push_back(static_cast<std::uint8_t>(literal));
        data.insert(data.end(), plane.begin() + static_cast<std::ptrdiff_t>(x),
                    plane.begin() + static_cast<std::ptrdiff_t>(x + literal));
        x += literal;
    }
}

Bytes Type27Data(std::uint32_t w, std::uint32_t h) {
    Bytes data;
    for (std::uint32_t y = 0; y < h; ++y) {
        Bytes red(w), green(w), blue(w);
        for (std::uint32_t x = 0; x < w; ++x) {
            // Flat colour bars in the top half (repeat packets), ramps below (literals).
            const std::uint32_t bar = 4 * x / w;
            if (y < h / 2) {
                red[x] = bar == 0 || bar == 3 ? 230 : 20;
                green[x] = bar == 1 || bar == 3 ? 200 : 30;
                blue[x] = bar == 2 ? 220 : 40;
            } else {
                red[x] = static_cast<std::uint8_t>(255u * x / (w - 1));
                green[x] = static_cast<std::uint8_t>(255u * (y - h / 2) / (h - h / 2));
                blue[x] = static_cast<std::uint8_t>(255u - red[x]);
            }
        }
        PutPlaneRuns(data, red);
        PutPlaneRuns(data, green);
        PutPlaneRuns(data, blue);
    }
    return data;
}

// A tiled file: header, tile directory with one entry per tile, then the tiles' data in
// the order `storeOrder` gives. Tiles listed in `blankTiles` get no data and a size of 0.
struct TiledSample {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t tileSize;
    std::uint16_t tileDataTypeCode;
    std::uint8_t scanlineOrientation;
    bool reverseStoreOrder;
    std::vector<std::size_t> blankTiles;
};

// Below this many bytes a tile of a row that lies wholly inside the image reads as blank,
// so short Group 4 codes are padded up to it.
constexpr std::size_t blankTileThreshold = 67;

Bytes TileData(const TiledSample& sample, std::uint32_t column, std::uint32_t row) {
    const std::uint32_t x0 = column * sample.tileSize;
    const std::uint32_t y0 = row * sample.tileSize;
    const std::uint32_t lineWidth = std::min(sample.tileSize, sample.width - x0);
    if (sample.tileDataTypeCode == 24) {
        // T coded lines of the tile's width; lines below the image are white.
        Bytes code = EncodeGroup4(
            [&](std::uint32_t x, std::uint32_t y) {
                return y0 + y < sample.height &&
                       Drawing(x0 + x, y0 + y, sample.width, sample.height);
            },
            lineWidth, sample.tileSize);
        if (code.size() < blankTileThreshold) code.resize(blankTileThreshold, 0);
        return code;
    }
    // Uncompressed: the lines that lie inside the image, each the tile's width long.
    Bytes bytes;
    for (std::uint32_t y = y0; y < std::min(y0 + sample.tileSize, sample.height); ++y) {
        for (std::uint32_t x = x0; x < x0 + lineWidth; ++x) {
            bytes.push_back(Grey(x, y, sample.width, sample.height));
        }
    }
    return bytes;
}

Bytes TiledData(const TiledSample& sample) {
    const std::uint32_t across = (sample.width + sample.tileSize - 1) / sample.tileSize;
    const std::uint32_t down = (sample.height + sample.tileSize - 1) / sample.tileSize;
    const std::size_t count = std::size_t{across} * down;
    std::vector<Bytes> tiles(count);
    for (std::uint32_t row = 0; row < down; ++row) {
        for (std::uint32_t column = 0; column < across; ++column) {
            const std::size_t index = std::size_t{row} * across + column;
            if (std::find(sample.blankTiles.begin(), sample.blankTiles.end(), index) ==
                sample.blankTiles.end()) {
                tiles[index] = TileData(sample, column, row);
            }
        }
    }
    std::vector<qztest::TileEntryValues> entries(count);
    Bytes tileBytes;
    // Offsets count from the start of the directory: 128 fixed bytes, then 12 per entry.
    const auto dataStart = static_cast<std::uint32_t>(128 + 12 * count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t index = sample.reverseStoreOrder ? count - 1 - k : k;
        entries[index] = {dataStart + static_cast<std::uint32_t>(tileBytes.size()),
                          static_cast<std::uint32_t>(tiles[index].size())};
        tileBytes.insert(tileBytes.end(), tiles[index].begin(), tiles[index].end());
    }
    return qztest::Concat(
        {qztest::BuildTileDirectory(sample.tileDataTypeCode, sample.tileSize, entries), tileBytes});
}

Bytes BuildTiled(const TiledSample& sample, std::int16_t deviceResolution) {
    IngrFileBuilder file;
    file.dataTypeCode = 65;
    file.pixelsPerLine = sample.width;
    file.numberOfLines = sample.height;
    file.deviceResolution = deviceResolution;
    file.scanlineOrientation = sample.scanlineOrientation;
    file.data = TiledData(sample);
    return file.Build();
}

}  // namespace

std::vector<SampleFile> BuildSamples() {
    std::vector<SampleFile> samples;
    {
        IngrFileBuilder file;
        file.dataTypeCode = 2;
        file.pixelsPerLine = 61;  // rows of an odd length: the bitmap pads them
        file.numberOfLines = 40;
        file.deviceResolution = -150;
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
        IngrFileBuilder file;
        file.dataTypeCode = 9;
        file.pixelsPerLine = 96;
        file.numberOfLines = 64;
        file.deviceResolution = -400;
        file.data = Type9Data(file.pixelsPerLine, file.numberOfLines);
        samples.push_back({"type09-runlength.cot",
                           "type 9, 96 x 64 bilevel run-length drawing (frame, diagonal, disc, "
                           "ring), 400 dpi",
                           file.Build()});
    }
    {
        IngrFileBuilder file;
        file.dataTypeCode = 24;
        file.pixelsPerLine = 120;
        file.numberOfLines = 80;
        file.deviceResolution = 10;  // a pixel of 0.1 mm: 254 dpi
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
        file.deviceResolution = 0;  // no resolution: read as 200 dpi
        file.data = Type27Data(file.pixelsPerLine, file.numberOfLines);
        samples.push_back({"type27-colour.rgb",
                           "type 27, 64 x 48 colour bars over colour ramps, byte run-length "
                           "planes, no resolution (200 dpi)",
                           file.Build()});
    }
    samples.push_back({"type65-group4-tiles.cit",
                       "type 65, 100 x 70 in 32-pixel Group 4 tiles (short last column and row), "
                       "one blank tile left white, 300 dpi",
                       BuildTiled({100, 70, 32, 24, 0, false, {5}}, -300)});
    samples.push_back({"type65-grey-tiles.cot",
                       "type 65, 80 x 60 in 32-pixel uncompressed 8-bit tiles stored in reverse "
                       "order, 300 dpi",
                       BuildTiled({80, 60, 32, 2, 0, true, {}}, -300)});
    samples.push_back({"type65-group4-rotated270.cit",
                       "type 65, 90 x 60 Group 4 tiles, scan-line orientation 1: handed back "
                       "turned a quarter clockwise, 60 x 90",
                       BuildTiled({90, 60, 64, 24, 1, false, {}}, -300)});
    samples.push_back({"type65-grey-rotated90.cot",
                       "type 65, 70 x 40 uncompressed tiles, scan-line orientation 2: handed "
                       "back turned a quarter counterclockwise, 40 x 70",
                       BuildTiled({70, 40, 32, 2, 2, false, {}}, -300)});
    {
        IngrFileBuilder file;
        file.dataTypeCode = 10;
        file.pixelsPerLine = 16;
        file.numberOfLines = 16;
        file.data.assign(256, 0x80);
        samples.push_back({"refused-type10.cot",
                           "a data type (10) the module does not read: refused, and --info says "
                           "why",
                           file.Build()});
    }
    return samples;
}

std::string SamplesReadme(const std::vector<SampleFile>& samples) {
    std::string text =
        "# Sample files\n\n"
        "Small Intergraph raster files made by `generator/` (`qz_make_samples`, built with the\n"
        "tests) from drawn pictures; Group 4 data is coded with libtiff. Regenerate them with\n"
        "`build/samples/generator/qz_make_samples samples`; the test suite checks that the\n"
        "files here are what the generator makes.\n\n"
        "| file | what it shows |\n|---|---|\n";
    for (const SampleFile& sample : samples) {
        text += "| " + sample.name + " | " + sample.shows + " |\n";
    }
    return text;
}

}  // namespace qzsamples
