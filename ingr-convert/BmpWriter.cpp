// BMP from any row source. A source that is a packed bitmap already (the module's block) is
// written as it is behind a 14-byte file header, so that the file is a byte-for-byte record
// of it, from where it lies. Any other is written as a top-down bitmap (negative height),
// so that rows are written in the order they are read: 1-bit and 8-bit with a palette
// (white and black for a plain bilevel picture, a grey ramp for grey levels), 24-bit pixels
// blue, green, red; the resolution in pels per metre. A picture stored as columns is
// written a band of columns at a time, each band's part of a row at its place in the row.
#include <cstring>
#include <utility>
#include <vector>

#include "ColumnBands.h"
#include "FormatWriters.h"

namespace ingrconvert {

namespace {

constexpr std::size_t fileHeaderBytes = 14;
constexpr std::size_t infoHeaderBytes = 40;

// Shifts put the low byte first whatever the machine's own byte order.
void PutLE32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool WritePacked(const PackedBitmap& bitmap, OutputSink& sink, std::string& error) {
    const std::span<const std::uint8_t> block = bitmap.bytes;
    if (block.size() > UINT32_MAX - fileHeaderBytes) {
        error = "the image is too large for a BMP file";
        return false;
    }
    std::uint8_t header[fileHeaderBytes] = {'B', 'M'};
    PutLE32(header + 2, static_cast<std::uint32_t>(fileHeaderBytes + block.size()));  // bfSize
    PutLE32(header + 6, 0);                                                           // reserved
    PutLE32(header + 10, static_cast<std::uint32_t>(fileHeaderBytes + bitmap.pixelOffset));
    if (!sink.Write(header, sizeof header) || !sink.Write(block.data(), block.size())) {
        error = "cannot write the BMP file";
        return false;
    }
    return true;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The resolution as BMP stores it, rounded; 0 (none) for no resolution or one too large for
// the field.
std::uint32_t PelsPerMetre(double dotsPerInch) {
    const double perMetre = dotsPerInch / 0.0254;
    if (!(perMetre >= 0.5) || perMetre >= static_cast<double>(INT32_MAX)) return 0;
    return static_cast<std::uint32_t>(perMetre + 0.5);
}

std::vector<ingr_rgb> PaletteFor(const PictureLayout& layout) {
    switch (layout.kind) {
        case PixelKind::bilevel:
            if (layout.oneIsWhite) return {ingr_rgb{0, 0, 0}, ingr_rgb{255, 255, 255}};
            return {ingr_rgb{255, 255, 255}, ingr_rgb{0, 0, 0}};
        case PixelKind::grey: {
            std::vector<ingr_rgb> ramp(256);
            for (unsigned i = 0; i < 256; ++i) {
                const auto level = static_cast<std::uint8_t>(i);
                ramp[i] = ingr_rgb{level, level, level};
            }
            return ramp;
        }
        case PixelKind::bilevelPalette:
        case PixelKind::palette:
        case PixelKind::rgb:
        case PixelKind::wide:
            break;
    }
    return layout.palette;
}

// A picture stored as columns, in one pass over its stored lines: each band of columns,
// once turned, is written into its place in every row, from the top row down.
bool WriteColumnBands(RowSource& source, const StoredColumns& columns,
                      const OutputSettings& settings, std::uint64_t pixelOffset,
                      std::size_t stride, bool rgb, OutputSink& sink, std::string& error) {
    bool written = true;
    const auto take = [&](const ColumnBand& band) {
        for (std::uint32_t y = 0; y < source.Layout().height && written; ++y) {
            std::uint8_t* part = band.rows + std::size_t{y} * band.stride;
            // A new file reads 0 where nothing was written; the last row is written whole,
            // so that the file has its full size.
            if (y + 1 < source.Layout().height && IsBlank(part, band.partBytes)) continue;
            if (rgb) {
                for (std::size_t x = 0; x + 2 < band.partBytes; x += 3) std::swap(part[x], part[x + 2]);
            }
            sink.Seek(pixelOffset + std::uint64_t{y} * stride + band.rowOffset);
            written = sink.Write(part, band.partBytes);
        }
        return written;
    };
    if (!ReadColumnBands(source, columns, stride, settings.turnedBandBytes, take, error)) {
        return false;
    }
    if (!written) error = "cannot write the BMP file";
    return written;
}

}  // namespace

bool WriteBmp(RowSource& source, const OutputSettings& settings, OutputSink& sink,
              std::string& error) {
    if (const std::optional<PackedBitmap> packed = source.Packed()) {
        return WritePacked(*packed, sink, error);
    }
    const PictureLayout& layout = source.Layout();
    const std::vector<ingr_rgb> palette = PaletteFor(layout);
    const std::uint32_t bits = layout.bands * layout.bitsPerSample;
    const std::uint64_t stride = (std::uint64_t{layout.width} * bits + 31) / 32 * 4;
    const std::uint64_t pixelOffset = fileHeaderBytes + infoHeaderBytes + 4 * palette.size();
    const std::uint64_t fileBytes = pixelOffset + stride * layout.height;
    if (layout.width == 0 || layout.height == 0 || fileBytes > UINT32_MAX ||
        layout.width > INT32_MAX || layout.height > INT32_MAX) {
        error = "an image of " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels cannot be stored as BMP";
        return false;
    }
    std::vector<std::uint8_t> header = {'B', 'M'};
    Put32(header, static_cast<std::uint32_t>(fileBytes));
    Put32(header, 0);
    Put32(header, static_cast<std::uint32_t>(pixelOffset));
    Put32(header, infoHeaderBytes);
    Put32(header, layout.width);
    Put32(header, static_cast<std::uint32_t>(-static_cast<std::int32_t>(layout.height)));
    Put16(header, 1);
    Put16(header, bits);
    Put32(header, 0);  // no compression
    Put32(header, static_cast<std::uint32_t>(stride * layout.height));
    Put32(header, PelsPerMetre(settings.resolution.x));
    Put32(header, PelsPerMetre(settings.resolution.y));
    Put32(header, static_cast<std::uint32_t>(palette.size()));
    Put32(header, 0);
    for (const ingr_rgb& c : palette) {
        header.insert(header.end(), {c.blue, c.green, c.red, 0});
    }
    if (!sink.Write(header.data(), header.size())) {
        error = "cannot write the BMP file";
        return false;
    }
    const bool rgb = layout.kind == PixelKind::rgb;
    if (const std::optional<StoredColumns> columns = source.Columns();
        columns && TurnsColumnsOf(layout)) {
        return WriteColumnBands(source, *columns, settings, pixelOffset,
                                static_cast<std::size_t>(stride), rgb, sink, error);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
    bool written = true;
    const auto take = [&](const RowBand& band) {
        for (std::uint32_t i = 0; i < band.rowCount && written; ++i) {
            const std::uint8_t* from = band.rows + band.stride * static_cast<std::ptrdiff_t>(i);
            std::memcpy(row.data(), from, layout.rowBytes);
            if (rgb) {
                for (std::size_t x = 0; x + 2 < layout.rowBytes; x += 3)
                    std::swap(row[x], row[x + 2]);
            }
            written = sink.Write(row.data(), row.size());
        }
        return written;
    };
    if (!source.ReadBands(BandPlan{16, BandOrder::topFirst}, take, error)) return false;
    if (!written) error = "cannot write the BMP file";
    return written;
}

}  // namespace ingrconvert
