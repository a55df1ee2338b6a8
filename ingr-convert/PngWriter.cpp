// PNG from any row source, written top row first, one row at a time: 1-bit grey (white is
// 1 in a PNG grey, so bilevel rows with 1 for black are turned over), 1- and 8-bit palette,
// 8-bit grey, 16-bit grey (PNG stores it most significant byte first) and 8-bit RGB. The
// resolution goes into pHYs as pixels per metre. A picture stored as columns is turned into
// a spool beside the output first (SpooledColumns.h).
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include "ColumnBands.h"
#include "FormatWriters.h"
#include "PngSink.h"
#include "SpooledColumns.h"

namespace ingrconvert {

namespace {

int ColourType(PixelKind kind) {
    switch (kind) {
        case PixelKind::bilevelPalette:
        case PixelKind::palette:
            return PNG_COLOR_TYPE_PALETTE;
        case PixelKind::rgb:
            return PNG_COLOR_TYPE_RGB;
        case PixelKind::bilevel:
        case PixelKind::grey:
        case PixelKind::wide:
            break;
    }
    return PNG_COLOR_TYPE_GRAY;
}

// Dots per inch to whole pixels per metre, rounded to the nearest (one inch is 0.0254 m).
png_uint_32 PixelsPerMetre(double dotsPerInch) {
    return static_cast<png_uint_32>(std::llround(dotsPerInch / 0.0254));
}

void WriteHeader(png_structp png, png_infop info, const PictureLayout& layout,
                 Resolution resolution) {
    png_set_IHDR(png, info, layout.width, layout.height, static_cast<int>(layout.bitsPerSample),
                 ColourType(layout.kind), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) {
        png_color palette[256];
        for (std::size_t i = 0; i < layout.palette.size(); ++i) {
            palette[i] =
                png_color{layout.palette[i].red, layout.palette[i].green, layout.palette[i].blue};
        }
        png_set_PLTE(png, info, palette, static_cast<int>(layout.palette.size()));
    }
    if (resolution.x > 0 && resolution.y > 0) {
        png_set_pHYs(png, info, PixelsPerMetre(resolution.x), PixelsPerMetre(resolution.y),
                     PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    if (layout.bitsPerSample == 16) png_set_swap(png);  // rows hold this machine's order
}

// libpng reports an error with a longjmp: each call into it is made from a frame of its own
// that holds nothing to destroy, so that the jump never passes over C++ objects.
bool HeaderWritten(png_structp png, png_infop info, const PictureLayout& layout,
                   Resolution resolution) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    WriteHeader(png, info, layout, resolution);
    return true;
}

bool RowWritten(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_row(png, row);
    return true;
}

bool EndWritten(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_end(png, info);
    return true;
}

}  // namespace

bool WritePng(RowSource& picture, const OutputSettings& settings, OutputSink& sink,
              std::string& error) {
    // PNG takes its rows from the top: a picture stored as columns goes through a spool.
    std::optional<SpooledColumns> spooled;
    if (const std::optional<StoredColumns> columns = picture.Columns();
        columns && settings.spoolFolder && TurnsColumnsOf(picture.Layout())) {
        spooled.emplace(picture, *columns, *settings.spoolFolder, settings.turnedBandBytes);
    }
    RowSource& source = spooled ? static_cast<RowSource&>(*spooled) : picture;
    const PictureLayout& layout = source.Layout();
    if (layout.width == 0 || layout.height == 0 || layout.width > PNG_UINT_31_MAX ||
        layout.height > PNG_UINT_31_MAX) {
        error = "an image of " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels cannot be stored as PNG";
        return false;
    }
    // png_set_swap works on the row it is given: every row goes through a copy of its own.
    std::vector<std::uint8_t> row(layout.rowBytes);
    PngOutput output;
    output.sink = &sink;
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!CreatePngWriter(output, png, info)) {
        error = "libpng: out of memory";
        return false;
    }
    bool written = HeaderWritten(png, info, layout, settings.resolution);
    const bool invert = layout.kind == PixelKind::bilevel && !layout.oneIsWhite;
    const auto take = [&](const RowBand& band) {
        for (std::uint32_t i = 0; i < band.rowCount && written; ++i) {
            std::memcpy(row.data(), band.rows + band.stride * static_cast<std::ptrdiff_t>(i),
                        layout.rowBytes);
            if (invert) {
                for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(~byte);
            }
            written = RowWritten(png, row.data());
        }
        return written;
    };
    std::string readError;
    if (written) {
        const bool read = source.ReadBands(BandPlan{16, BandOrder::topFirst}, take, readError);
        written = written && read && EndWritten(png, info);
    }
    png_destroy_write_struct(&png, &info);
    if (!written) error = readError.empty() ? std::string(output.error) : readError;
    return written;
}

}  // namespace ingrconvert
