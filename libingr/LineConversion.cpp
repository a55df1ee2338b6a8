#include "LineConversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/raster/Transpose.h"

namespace qz::library {

namespace {

// The eight bytes 0 or 1 that each packed byte spreads into, first pixel first in memory.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeSpreadTable() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            table[byte][bit] = static_cast<std::uint8_t>((byte >> (7 - bit)) & 1u);
        }
    }
    return table;
}

constexpr auto spreadTable = MakeSpreadTable();

// Bilevel pixels as bytes 0 and 1: a whole packed byte at a time, then the last few.
void SpreadBits(const std::uint8_t* bits, std::uint32_t width, std::uint8_t* bytes) {
    const std::uint32_t wholeBytes = width / 8;
    for (std::uint32_t i = 0; i < wholeBytes; ++i) {
        std::memcpy(bytes + 8 * std::size_t{i}, spreadTable[bits[i]].data(), 8);
    }
    for (std::uint32_t x = wholeBytes * 8; x < width; ++x) {
        bytes[x] = spreadTable[bits[wholeBytes]][x & 7u];
    }
}

bool BitAt(const std::uint8_t* bits, std::uint32_t index) {
    return ((bits[index >> 3] >> (7u - (index & 7u))) & 1u) != 0;
}

void SetBit(std::uint8_t* bits, std::uint32_t index, bool value) {
    const auto mask = static_cast<std::uint8_t>(0x80u >> (index & 7u));
    if (value) {
        bits[index >> 3] = static_cast<std::uint8_t>(bits[index >> 3] | mask);
    } else {
        bits[index >> 3] = static_cast<std::uint8_t>(bits[index >> 3] & ~mask);
    }
}

// An index past the end of the table shows black: the table has no colour for it.
RgbEntry TableColour(const RasterInfo& info, std::uint32_t index) {
    return index < info.colourTable.size() ? info.colourTable[index] : RgbEntry{};
}

void ExpandColours(const RasterInfo& info, std::uint32_t width, const std::uint8_t* decoded,
                   std::uint8_t* rgb) {
    const std::uint8_t bits = info.traits->bitsPerSample;
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t index;
        if (bits == 1) {
            index = BitAt(decoded, x) ? 1u : 0u;
        } else if (bits == 8) {
            index = decoded[x];
        } else {
            std::uint16_t sample;
            std::memcpy(&sample, decoded + 2 * std::size_t{x}, sizeof sample);
            index = sample;
        }
        const RgbEntry colour = TableColour(info, index);
        rgb[3 * std::size_t{x}] = colour.red;
        rgb[3 * std::size_t{x} + 1] = colour.green;
        rgb[3 * std::size_t{x} + 2] = colour.blue;
    }
}

}  // namespace

void ConvertLine(const RasterInfo& info, const ReadLayout& layout, std::uint32_t width,
                 const std::uint8_t* decoded, std::uint8_t* converted) {
    switch (layout.conversion) {
        case SampleConversion::none:
            break;
        case SampleConversion::bilevelBytes:
            SpreadBits(decoded, width, converted);
            break;
        case SampleConversion::colourExpansion:
            ExpandColours(info, width, decoded, converted);
            break;
    }
}

void PlaceLine(const ReadLayout& layout, std::uint32_t storedWidth, std::uint32_t storedHeight,
               std::uint32_t line, const std::uint8_t* pixels, std::uint8_t* buffer,
               std::size_t stride) {
    const Placement& placement = layout.placement;
    const std::uint32_t lineSlot = placement.linesReversed ? storedHeight - 1 - line : line;
    const std::size_t pixelBytes = std::size_t{layout.bands} * layout.bytesPerSample;
    const auto sampleSlot = [&](std::uint32_t x) {
        return placement.samplesReversed ? storedWidth - 1 - x : x;
    };
    if (!placement.turned) {
        std::uint8_t* row = buffer + lineSlot * stride;
        if (!placement.samplesReversed) {
            std::memcpy(row, pixels, layout.rowBytes);
        } else if (layout.packedBits) {
            std::memset(row, 0, layout.rowBytes);
            for (std::uint32_t x = 0; x < storedWidth; ++x) {
                SetBit(row, sampleSlot(x), BitAt(pixels, x));
            }
        } else {
            for (std::uint32_t x = 0; x < storedWidth; ++x) {
                std::memcpy(row + sampleSlot(x) * pixelBytes, pixels + x * pixelBytes, pixelBytes);
            }
        }
        return;
    }
    // A turned line is one column: sample x goes to row sampleSlot(x), column lineSlot. A
    // pixel is a few bytes here, written in place rather than through a call per pixel: the
    // turn of a large image is one such write for each of its pixels.
    if (layout.packedBits) {
        for (std::uint32_t x = 0; x < storedWidth; ++x) {
            SetBit(buffer + sampleSlot(x) * stride, lineSlot, BitAt(pixels, x));
        }
        return;
    }
    std::uint8_t* const column = buffer + lineSlot * pixelBytes;
    const std::uint8_t* pixel = pixels;
    for (std::uint32_t x = 0; x < storedWidth; ++x, pixel += pixelBytes) {
        std::uint8_t* const target = column + sampleSlot(x) * stride;
        for (std::size_t byte = 0; byte < pixelBytes; ++byte) target[byte] = pixel[byte];
    }
}

namespace {

// The most a turned read holds for its band of stored lines; a band has at least 8 lines,
// so that every band of packed bits starts on a byte of the turned rows.
constexpr std::size_t bandBytesLimit = std::size_t{4} << 20;
constexpr std::uint32_t leastBandColumns = 8;

}  // namespace

LinePlacer::LinePlacer(const ReadLayout& layout, std::uint32_t storedWidth,
                       std::uint32_t storedHeight, std::uint8_t* buffer, std::size_t stride)
    : layout_(layout),
      storedWidth_(storedWidth),
      storedHeight_(storedHeight),
      buffer_(buffer),
      stride_(stride),
      bitsPerPixel_(layout.packedBits ? 1u : 8 * layout.bands * layout.bytesPerSample) {}

bool LinePlacer::Prepare(std::size_t lineBytes, WorkingMemoryBudget* budget) {
    if (!layout_.placement.turned || storedWidth_ == 0 || storedHeight_ == 0 ||
        !TransposesPixelsOf(bitsPerPixel_)) {
        return true;  // line by line
    }
    // A stored line is a column of the turned rows: as many bytes as a stored row's pixels.
    bandStride_ = std::max(lineBytes, TransposedRowBytes(storedWidth_, bitsPerPixel_));
    // As many lines as the kernels take in a tile, fewer for very wide lines.
    std::uint32_t columns = TransposeTileRows(bitsPerPixel_);
    const std::size_t fitting = bandBytesLimit / bandStride_;
    if (fitting < columns) {
        columns = std::max(leastBandColumns, static_cast<std::uint32_t>(fitting) /
                                                 leastBandColumns * leastBandColumns);
    }
    bandColumns_ = std::min(columns, storedHeight_);
    // Below 2^32 lines of below 2^35 bytes: the product fits in 64 bits; Allocate refuses a
    // size that does not fit in memory's.
    const std::uint64_t bandBytes = std::uint64_t{bandColumns_} * bandStride_;
    if (bandBytes > SIZE_MAX) return false;
    return band_.Allocate(static_cast<std::size_t>(bandBytes), budget) &&
           work_.Allocate(TransposeWorkBytes(bitsPerPixel_), budget);
}

// Bands are cut in the turned picture's columns, every bandColumns_ from column 0, so that
// each starts on a byte there; the stored lines of a band are read one after another either
// way, its line 0 being the band's first column or, with the lines reversed, its last.
LinePlacer::Band LinePlacer::BandOf(std::uint32_t line) const {
    const bool reversed = layout_.placement.linesReversed;
    const std::uint32_t column = reversed ? storedHeight_ - 1 - line : line;
    Band band;
    band.firstColumn = column / bandColumns_ * bandColumns_;
    band.columns = std::min(bandColumns_, storedHeight_ - band.firstColumn);
    band.firstLine = reversed ? storedHeight_ - band.firstColumn - band.columns : band.firstColumn;
    return band;
}

std::uint8_t* LinePlacer::LineSlot(std::uint32_t line) const {
    if (bandColumns_ == 0) return nullptr;
    return band_.Get() + std::size_t{line - BandOf(line).firstLine} * bandStride_;
}

void LinePlacer::Place(std::uint32_t line, const std::uint8_t* pixels) {
    if (bandColumns_ == 0) {
        PlaceLine(layout_, storedWidth_, storedHeight_, line, pixels, buffer_, stride_);
        return;
    }
    std::uint8_t* const slot = LineSlot(line);
    if (pixels != slot) std::memcpy(slot, pixels, TransposedRowBytes(storedWidth_, bitsPerPixel_));
    const Band band = BandOf(line);
    if (line == band.firstLine + band.columns - 1) TurnBand(band);
}

// Sample x of the band's line j goes to turned row x (the last row first when the samples
// are reversed), column firstColumn + j (counted back from the band's last column when the
// lines are reversed). Only the band's bytes of each row are written: the rest of the row,
// and the stride's padding, stay the caller's.
void LinePlacer::TurnBand(const Band& band) {
    TransposeJob job;
    job.bitsPerPixel = bitsPerPixel_;
    job.width = storedWidth_;
    job.height = band.columns;
    job.source = band_.Get();
    job.sourceStride = bandStride_;
    job.target = buffer_ + TransposedRowBytes(band.firstColumn, bitsPerPixel_);
    job.targetStride = stride_;
    job.sourceRowsReversed = layout_.placement.linesReversed;
    job.targetRowsReversed = layout_.placement.samplesReversed;
    Transpose(job, work_.Get());
}

}  // namespace qz::library
