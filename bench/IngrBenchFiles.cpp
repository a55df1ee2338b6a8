/*
 * Writes raster files for the benchmarks, each a header followed by coded or plain pixel data. The
 * writers share one pattern: the header bytes are built first, picture data is produced from a
 * generator or a given image, and the bytes go through an output object whose final call closes
 * the file and yields the result. Most of them reuse one line buffer, or one band of tiles, for
 * the whole file; the tiled Group 4 writer instead codes every tile in memory before it opens its
 * file. Pixel contents depend only on the line number and width or on the image passed in, so a
 * reader's check can produce the same rows again.
 */
#include "IngrBenchFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "IngrFileBuilder.h"
#include "LineEncoders.h"
#include "TestPictures.h"
#include "TiledFileBuilder.h"
#include "core/format/HeaderFields.h"

namespace qzbench {

namespace {

// These codes go into the file header and also choose the coding in the fixtures' line writer and
// tile builder. The code for uncompressed data serves twice: as the type of a whole file and as
// the type of the tiles inside a tiled one.
constexpr std::uint16_t typeUncompressed = 2;
constexpr std::uint16_t typeBilevelRuns = 9;
constexpr std::uint16_t typeValueRuns = 10;
constexpr std::uint16_t typeByteRuns = 29;
constexpr std::uint16_t typeGroup4 = 24;
constexpr std::uint16_t typeColourRuns = 27;
constexpr std::uint16_t typeTiled = 65;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A file being written; every failure is remembered and reported at the end.
class OutputFile {
public:
    // `ok_` is computed from `file_`, which works because `file_` is declared first and members
    // are initialised in declaration order. Keep that order.
    explicit OutputFile(const std::filesystem::path& path)
        : file_(std::fopen(path.c_str(), "wb")), ok_(file_ != nullptr) {}

    void Write(const void* data, std::size_t size) {
        // After one failure nothing more is written, which also keeps a null stream from reaching
        // fwrite. A size of 0 is skipped because an empty vector may hand over a null pointer.
        if (ok_ && size != 0) ok_ = std::fwrite(data, 1, size, file_.get()) == size;
    }
    void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
    bool Finish(const std::filesystem::path& path, std::string& error) {
        // Closing flushes buffered bytes, so a full disk may show up only here. release() gives up
        // ownership first, so that the destructor does not close the stream a second time; for the
        // same reason this may be called only once. After an earlier failure the destructor does
        // the closing, and the partial file stays on disk.
        if (ok_) ok_ = std::fclose(file_.release()) == 0;
        if (!ok_) error = "cannot write " + path.string();
        return ok_;
    }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool ok_;
};

Bytes Header(std::uint16_t dataType, std::uint32_t width, std::uint32_t lines,
             std::int16_t dotsPerInch, std::uint8_t orientation = 0) {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = dataType;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    // The sign carries the unit: 300 is stored as -300. Negation promotes to int, hence the cast
    // back.
    builder.deviceResolution = static_cast<std::int16_t>(-dotsPerInch);  // dots per inch
    builder.scanlineOrientation = orientation;
    return builder.Build();
}

// The red, green and blue planes of a line interleaved, as a type 27 line holds them.
void Interleave(const std::vector<std::uint8_t>& red, const std::vector<std::uint8_t>& green,
                const std::vector<std::uint8_t>& blue, std::vector<std::uint8_t>& line) {
    // The length of `red` sets the pixel count, so the other planes must be at least as long and
    // `line` three times as long. Pixel 2 lands in bytes 6, 7 and 8.
    for (std::size_t x = 0; x < red.size(); ++x) {
        line[3 * x] = red[x];
        line[3 * x + 1] = green[x];
        line[3 * x + 2] = blue[x];
    }
}

}  // namespace

bool WriteType2File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                    std::string& error) {
    OutputFile file(path);
    file.Write(Header(typeUncompressed, width, lines, 300));
    std::vector<std::uint8_t> line(width);
    for (std::uint32_t y = 0; y < lines; ++y) {
        MakeGreyLine(y, width, line.data());
        file.Write(line.data(), line.size());
    }
    return file.Finish(path, error);
}

bool WriteType9File(const std::filesystem::path& path, const BilevelImage& image,
                    std::string& error) {
    Bytes header = Header(typeBilevelRuns, static_cast<std::uint32_t>(image.Width()),
                          static_cast<std::uint32_t>(image.Height()), 300);
    // Every line behind a line header, as real files have it.
    header[qz::headerBlock1::scannableFlag] = 1;
    OutputFile file(path);
    file.Write(header);
    // Runs alternating off (white) and on (black) from the left edge, each line behind its
    // line header, coded by the fixtures' line writer.
    Bytes record;
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        record.clear();
        // The `true` asks for the line header and must agree with the scannable flag set in the
        // file header above.
        qztest::AppendCodedLine(typeBilevelRuns, image.Row(y),
                                static_cast<std::uint32_t>(image.Width()),
                                static_cast<std::uint32_t>(y), true, record);
        file.Write(record);
    }
    return file.Finish(path, error);
}

bool WriteType27File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error) {
    OutputFile file(path);
    file.Write(Header(typeColourRuns, width, lines, 300));
    std::vector<std::uint8_t> red(width), green(width), blue(width), line(3 * std::size_t{width});
    Bytes coded;
    for (std::uint32_t y = 0; y < lines; ++y) {
        MakeColourLine(y, width, red.data(), green.data(), blue.data());
        Interleave(red, green, blue, line);
        coded.clear();
        qztest::AppendCodedLine(typeColourRuns, line.data(), width, y, false, coded);
        file.Write(coded);
    }
    return file.Finish(path, error);
}

bool WriteTiledGreyFile(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                        std::uint32_t tileSize, std::string& error) {
    // Both counts round up so that a partial tile gets a place: 10000 pixels in tiles of 256 give
    // 10255 / 256 = 40 tiles, the last one 10000 - 39 * 256 = 16 pixels wide.
    const std::uint32_t across = (width + tileSize - 1) / tileSize;
    const std::uint32_t down = (lines + tileSize - 1) / tileSize;
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < down; ++i) {
        for (std::uint32_t j = 0; j < across; ++j)
            sizes.push_back(std::min(tileSize, width - j * tileSize) * tileSize);
    }
    OutputFile file(path);
    file.Write(Header(typeTiled, width, lines, 300));
    // The directory precedes the data, so the sizes are worked out beforehand. They must match, in
    // order and in bytes, what the loop below writes: 65536 for a full tile of 256, 4096 for one
    // 16 pixels wide.
    file.Write(qztest::BuildTileDirectory(typeUncompressed, tileSize,
                                          qztest::ConsecutiveTileEntries(sizes)));
    // One row of tiles at a time: its image lines, then each tile's part of them.
    std::vector<std::uint8_t> band(std::size_t{width} * tileSize);
    for (std::uint32_t i = 0; i < down; ++i) {
        // The band is reused, so without clearing it the last row of tiles would repeat lines of
        // the row above below the image's end. With 10000 lines and tiles of 256, that row holds
        // 16 image lines and 240 zero lines.
        std::fill(band.begin(), band.end(), std::uint8_t{0});
        for (std::uint32_t r = 0; r < tileSize && i * tileSize + r < lines; ++r)
            MakeGreyLine(i * tileSize + r, width, band.data() + std::size_t{r} * width);
        for (std::uint32_t j = 0; j < across; ++j) {
            const std::uint32_t x0 = j * tileSize;
            const std::uint32_t c = std::min(tileSize, width - x0);
            for (std::uint32_t r = 0; r < tileSize; ++r)
                file.Write(band.data() + std::size_t{r} * width + x0, c);
        }
    }
    return file.Finish(path, error);
}

// The image supplies only the width and height for the header. `group4` is written unchecked, so
// it must have been coded from that same image.
bool WriteType24File(const std::filesystem::path& path, const BilevelImage& image,
                     const Bytes& group4, std::string& error, std::uint8_t orientation) {
    OutputFile file(path);
    file.Write(Header(typeGroup4, static_cast<std::uint32_t>(image.Width()),
                      static_cast<std::uint32_t>(image.Height()), 300, orientation));
    file.Write(group4);
    return file.Finish(path, error);
}

bool WriteTiledGroup4File(const std::filesystem::path& path, const BilevelImage& image,
                          std::uint32_t tileSize, std::uint8_t scanlineOrientation,
                          std::string& error) {
    const auto width = static_cast<std::uint32_t>(image.Width());
    const auto lines = static_cast<std::uint32_t>(image.Height());
    qztest::TiledFileBuilder builder(width, lines, tileSize, typeGroup4);
    builder.header.deviceResolution = -300;  // dots per inch
    builder.header.scanlineOrientation = scanlineOrientation;
    for (std::uint32_t i = 0; i < builder.TilesDown(); ++i) {
        const std::uint32_t y0 = i * tileSize;
        // A reader takes a tile whose stored size is below this for blank (white); a tile
        // with something on it is padded behind its end-of-block to be read.
        const std::uint32_t blankBelow = y0 + tileSize <= lines ? 67 : (lines - y0) / 8;
        for (std::uint32_t j = 0; j < builder.TilesAcross(); ++j) {
            const std::uint32_t x0 = j * tileSize;
            const std::uint32_t c = std::min(tileSize, width - x0);
            // Even in the last row of tiles the full tile height is requested, so the rectangle
            // may reach past the bottom of the image; only the width is clipped.
            const BilevelImage tile =
                image.Crop(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                           static_cast<std::int32_t>(c), static_cast<std::int32_t>(tileSize));
            Bytes coded = EncodeGroup4(tile, error);
            // An empty result means the coding failed. Returning here, before the output file is
            // opened, leaves a file already at `path` untouched.
            if (coded.empty()) return false;
            // In a row of full tiles, a 40-byte tile with black in it grows to 67 bytes. In the
            // last row of a 10000-line image with tiles of 256, the limit is only (10000 - 9984) /
            // 8 = 2. White tiles keep their short size, since being taken for blank gives the same
            // picture.
            if (!tile.IsAllWhite() && coded.size() < blankBelow) coded.resize(blankBelow, 0);
            // Tiles are stored row by row: with 40 across, row 2 and column 5 give index 85.
            builder.tiles[std::size_t{i} * builder.TilesAcross() + j].data = std::move(coded);
        }
    }
    OutputFile file(path);
    file.Write(builder.Build());
    return file.Finish(path, error);
}

void MakeUncompressedLine(std::uint16_t dataType, std::uint32_t y, std::uint32_t width,
                          std::uint8_t* line) {
    std::vector<std::uint8_t> grey(width), green(width), blue(width);
    // For this type `grey` holds the red plane. The caller's buffer must have room for `width`
    // pixels of the type's size, as nothing here checks it.
    if (dataType == 28) {
        MakeColourLine(y, width, grey.data(), green.data(), blue.data());
        for (std::uint32_t x = 0; x < width; ++x) {
            line[3 * std::size_t{x}] = grey[x];
            line[3 * std::size_t{x} + 1] = green[x];
            line[3 * std::size_t{x} + 2] = blue[x];
        }
        return;
    }
    MakeGreyLine(y, width, grey.data());
    const std::size_t size = qztest::PixelBytes(dataType);
    for (std::uint32_t x = 0; x < width; ++x) {
        // Samples are put in place with memcpy because `line` is a plain byte buffer with no
        // promised alignment for wider types.
        std::uint8_t* sample = line + size * x;
        const std::uint8_t level = grey[x];
        // Little-endian, as the files store them.
        if (dataType == 3) {
            // Multiplying by 257 repeats the byte and so spans the full range: 0 stays 0, 128
            // (0x80) becomes 0x8080 and 255 becomes 65535.
            const auto value = static_cast<std::uint16_t>(level * 257u);
            std::memcpy(sample, &value, 2);
        } else if (dataType == 4) {
            // The same repetition over four bytes: 128 becomes 0x80808080. The unsigned factor
            // matters, as 255 times it would overflow a signed int.
            const std::uint32_t value = level * 0x01010101u;
            std::memcpy(sample, &value, 4);
        } else if (dataType == 5) {
            const float value = static_cast<float>(level) / 255.0f;
            std::memcpy(sample, &value, 4);
        } else {
            // Every type not handled above ends here and gets 8 bytes a pixel, so a new type with
            // smaller samples needs its own branch.
            const double value = static_cast<double>(level) / 255.0;
            std::memcpy(sample, &value, 8);
        }
    }
}

bool WriteUncompressedFile(const std::filesystem::path& path, std::uint16_t dataType,
                           std::uint32_t width, std::uint32_t lines, std::string& error) {
    OutputFile file(path);
    file.Write(Header(dataType, width, lines, 300, 4));
    std::vector<std::uint8_t> line(std::size_t{width} * qztest::PixelBytes(dataType));
    for (std::uint32_t y = 0; y < lines; ++y) {
        // The library benchmark calls this same function for its expected rows, so a change to the
        // sample values reaches the file and the check together.
        MakeUncompressedLine(dataType, y, width, line.data());
        file.Write(line.data(), line.size());
    }
    return file.Finish(path, error);
}

bool WriteType10File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error) {
    Bytes header = Header(typeValueRuns, width, lines, 300, 4);
    header[qz::headerBlock1::scannableFlag] = 1;  // every line behind a line header
    OutputFile file(path);
    file.Write(header);
    std::vector<std::uint8_t> red(width), green(width), blue(width);
    Bytes record;
    for (std::uint32_t y = 0; y < lines; ++y) {
        // The generator fills all three planes, but only the red one is coded; the other two are
        // scratch space.
        MakeColourLine(y, width, red.data(), green.data(), blue.data());
        record.clear();
        qztest::AppendCodedLine(typeValueRuns, red.data(), width, y, true, record);
        file.Write(record);
    }
    return file.Finish(path, error);
}

bool WriteType29File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error) {
    OutputFile file(path);
    file.Write(Header(typeByteRuns, width, lines, 300, 4));
    std::vector<std::uint8_t> red(width), green(width), blue(width);
    Bytes coded;
    for (std::uint32_t y = 0; y < lines; ++y) {
        MakeColourLine(y, width, red.data(), green.data(), blue.data());
        coded.clear();
        // Here `false` leaves out line headers, and accordingly the scannable flag is not set in
        // this writer.
        qztest::AppendCodedLine(typeByteRuns, red.data(), width, y, false, coded);
        file.Write(coded);
    }
    return file.Finish(path, error);
}

}  // namespace qzbench
