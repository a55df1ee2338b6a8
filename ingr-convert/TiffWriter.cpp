// TIFF from any row source. Bilevel pictures are Group 4 (WhiteIsZero where 1 is black,
// BlackIsZero where 1 is white, a 1-bit palette for other colours), others Deflate; 16-,
// 32- and 64-bit samples keep their sample format. XResolution, YResolution and
// ResolutionUnit (inch) carry the resolution.
//
// The strips are as OutputSettings::tiffStrips says. Of about 64 KiB, they are written as
// they are read (in any order: a picture stored bottom first is read forwards and its
// strips written last first), so that working memory is one strip whatever the size of the
// picture; with more than one coding thread, a few strips per thread (TiffStripCoder.h).
// Group 4 strips are coded by the core's coder (Group4Strip.h) and written raw.
// As one Group 4 strip (others in libtiff's default strips), the rows go to libtiff one at
// a time from the top, and libtiff writes out the coded data of a strip each time its
// buffer fills. A georeferenced
// file gives a GeoTIFF: ModelPixelScale and ModelTiepoint for a picture that is not turned
// on the map, ModelTransformation for one that is, PixelIsArea (the mapping is of pixel
// corners), and the coordinate system when its EPSG code is given. A turned picture
// (orientations 0 to 3) is written in tiles instead, in one pass over its stored lines.
#include <tiffio.h>


#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "FormatWriters.h"
#include "GeoTiffTags.h"
#include "Group4Strip.h"
#include "TiffStream.h"
#include "TiffStripCoder.h"
#include "core/raster/Transpose.h"

namespace ingrconvert {

namespace {

constexpr std::size_t stripBytesWanted = std::size_t{64} << 10;

std::uint16_t Photometric(const PictureLayout& layout) {
    switch (layout.kind) {
        case PixelKind::bilevel:
            return layout.oneIsWhite ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
        case PixelKind::bilevelPalette:
        case PixelKind::palette:
            return PHOTOMETRIC_PALETTE;
        case PixelKind::rgb:
            return PHOTOMETRIC_RGB;
        case PixelKind::grey:
        case PixelKind::wide:
            break;
    }
    return PHOTOMETRIC_MINISBLACK;
}

std::uint16_t SampleFormat(ingr_sample_format format) {
    switch (format) {
        case INGR_SAMPLE_SIGNED:
            return SAMPLEFORMAT_INT;
        case INGR_SAMPLE_FLOAT:
            return SAMPLEFORMAT_IEEEFP;
        case INGR_SAMPLE_UNSIGNED:
            break;
    }
    return SAMPLEFORMAT_UINT;
}

void SetColourMap(TIFF* tiff, const std::vector<ingr_rgb>& palette) {
    std::vector<std::uint16_t> red, green, blue;
    for (const ingr_rgb& c : palette) {
        // 8-bit levels spread over the 16-bit range: 255 becomes 65535.
        red.push_back(static_cast<std::uint16_t>(c.red * 257));
        green.push_back(static_cast<std::uint16_t>(c.green * 257));
        blue.push_back(static_cast<std::uint16_t>(c.blue * 257));
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// libtiff gathers the compressed data of a strip in a buffer that it sizes by default to
// the whole uncompressed strip, which for a Group 4 image in one strip is as large as the
// picture; a buffer of this size, written out whenever it fills, is enough.
constexpr tmsize_t compressedBufferBytes = tmsize_t{1} << 20;

// `rowsPerStrip` 0: the picture is in tiles of `tileSize`, or with group4Whole strips, one
// Group 4 strip or libtiff's default strips.
void WriteFields(TIFF* tiff, const PictureLayout& layout, std::uint32_t rowsPerStrip,
                 const OutputSettings& settings, std::uint32_t tileSize = 0) {
    const bool bilevel = layout.bitsPerSample == 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.bands));
    if (settings.tiffSampleFormat) {
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SampleFormat(layout.sampleFormat));
    }
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, Photometric(layout));
    if (!layout.palette.empty()) SetColourMap(tiff, layout.palette);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    if (rowsPerStrip != 0) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    } else if (settings.tiffStrips == TiffStrips::group4Whole) {
        // Set last: libtiff's default strip size follows from the fields before it.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     bilevel ? layout.height : TIFFDefaultStripSize(tiff, 0));
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileSize);
    }
    const Resolution resolution = settings.resolution;
    if (resolution.x > 0 && resolution.y > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, resolution.x);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, resolution.y);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}


// Copies a band into the contiguous, top-row-first strip that libtiff encodes.
const std::uint8_t* StripOf(const RowBand& band, std::size_t rowBytes,
                            std::vector<std::uint8_t>& strip) {
    if (band.stride == static_cast<std::ptrdiff_t>(rowBytes)) return band.rows;
    for (std::uint32_t i = 0; i < band.rowCount; ++i) {
        std::memcpy(strip.data() + std::size_t{i} * rowBytes,
                    band.rows + band.stride * static_cast<std::ptrdiff_t>(i), rowBytes);
    }
    return strip.data();
}

// --- turned pictures: tiles, in one pass over the stored lines ---------------------------

// The stored lines of a turned orientation are the picture's columns: a run of them, read
// at once, is a column of tiles. So such a picture is written as a tiled TIFF, the columns
// of tiles in the order their stored lines come (the file is read forwards once), each tile
// turned out of the run by the core's transpose kernels. Tiles of 256 pixels, fewer (down to 16) where 256 stored lines would
// take more than 32 MiB; the pixels of an edge tile beyond the picture are 0.
constexpr std::uint32_t turnedTileSize = 256;
constexpr std::uint64_t turnedRunBytes = std::uint64_t{32} << 20;

// The tile of picture columns c0 to c0 + count - 1 (stored lines in `run`, `lineBytes`
// apart) and rows r0 to r1 - 1, turned by the transpose kernels into `tile` (rows of
// `tileRowBytes`, with room for 7 rows more), its pixels beyond the picture 0. A tile's
// rows are samples of each stored line; a 1-bit source starts on a whole byte, so with the
// samples reversed a few samples before the tile's are turned too, into the rows past it.
void TurnTile(const std::uint8_t* run, std::size_t lineBytes, std::uint32_t count,
              std::uint32_t samples, std::uint32_t r0, std::uint32_t r1, std::uint32_t bits,
              bool linesReversed, bool samplesReversed, std::uint8_t* tile,
              std::size_t tileRowBytes, std::uint32_t tileSize, std::uint8_t* work) {
    std::uint32_t first = samplesReversed ? samples - r1 : r0;  // of the samples turned
    if (bits == 1) first &= ~7u;
    const std::uint32_t last = samplesReversed ? samples - r0 : r1;
    qz::TransposeJob job;
    job.bitsPerPixel = bits;
    job.width = last - first;
    job.height = count;
    job.source = run + std::size_t{first} * bits / 8;
    job.sourceStride = lineBytes;
    job.target = tile;
    job.targetStride = tileRowBytes;
    job.targetPadding = tileRowBytes - qz::TransposedRowBytes(count, bits);
    // Column c0 + k is line k of the run, or with the lines reversed line count - 1 - k.
    job.sourceRowsReversed = linesReversed;
    // Reversed, sample first + x is tile row width - 1 - x: the tile's rows come first.
    job.targetRowsReversed = samplesReversed;
    qz::Transpose(job, work);
    std::fill(tile + std::size_t{r1 - r0} * tileRowBytes,
              tile + std::size_t{tileSize} * tileRowBytes, std::uint8_t{0});
}

bool WriteTurnedTiles(RowSource& source, std::uint8_t orientation, TIFF* tiff,
                      std::uint32_t tileSize, std::size_t storedRowBytes, std::string& error) {
    const PictureLayout& layout = source.Layout();
    const bool linesReversed = (orientation & 1u) != 0;    // the first is the last column
    const bool samplesReversed = (orientation & 2u) != 0;  // the first is the last row
    const std::uint32_t lines = layout.width;      // stored lines: the columns
    const std::uint32_t samples = layout.height;   // samples of a line: the rows
    const bool bits = layout.bitsPerSample == 1;
    const std::uint32_t pixelBits = layout.bands * layout.bitsPerSample;
    const bool kernels = qz::TransposesPixelsOf(pixelBits);
    const std::size_t pixelBytes = bits ? 0 : layout.rowBytes / layout.width;
    const std::size_t tileRowBytes = bits ? tileSize / 8 : std::size_t{tileSize} * pixelBytes;
    std::vector<std::uint8_t> run, tile, work, coded;
    try {
        run.resize(std::size_t{tileSize} * storedRowBytes);
        tile.resize(std::size_t{tileSize + 7} * tileRowBytes);
        if (kernels) work.resize(qz::TransposeWorkBytes(pixelBits));
    } catch (const std::bad_alloc&) {
        error = "out of memory for " + std::to_string(tileSize) + " stored lines";
        return false;
    }
    const auto tileBytes = static_cast<tmsize_t>(std::size_t{tileSize} * tileRowBytes);
    const std::uint32_t tileColumns = (lines + tileSize - 1) / tileSize;
    for (std::uint32_t n = 0; n < tileColumns; ++n) {
        // Column of tiles tc holds picture columns c0 to c1 - 1, from stored lines that come
        // in the file's order whichever way the columns go.
        const std::uint32_t tc = linesReversed ? tileColumns - 1 - n : n;
        const std::uint32_t c0 = tc * tileSize;
        const std::uint32_t c1 = std::min(lines, c0 + tileSize);
        const std::uint32_t first = linesReversed ? lines - c1 : c0;
        const std::uint32_t count = c1 - c0;
        if (!source.ReadStoredLines(first, count, run.data(), storedRowBytes, error)) return false;
        for (std::uint32_t r0 = 0; r0 < samples; r0 += tileSize) {
            const std::uint32_t r1 = std::min(samples, r0 + tileSize);
            if (kernels) {
                TurnTile(run.data(), storedRowBytes, count, samples, r0, r1, pixelBits,
                         linesReversed, samplesReversed, tile.data(), tileRowBytes, tileSize,
                         work.data());
            } else {
                std::fill(tile.begin(), tile.end(), std::uint8_t{0});
                for (std::uint32_t cc = 0; cc < count; ++cc) {
                    const std::uint32_t c = c0 + cc;
                    const std::uint32_t k = linesReversed ? lines - 1 - c : c;
                    const std::uint8_t* line = run.data() + std::size_t{k - first} * storedRowBytes;
                    for (std::uint32_t y = r0; y < r1; ++y) {
                        const std::uint32_t x = samplesReversed ? samples - 1 - y : y;
                        std::memcpy(tile.data() + std::size_t{y - r0} * tileRowBytes +
                                        std::size_t{cc} * pixelBytes,
                                    line + std::size_t{x} * pixelBytes, pixelBytes);
                    }
                }
            }
            const std::uint32_t index = TIFFComputeTile(tiff, c0, r0, 0, 0);
            // Group 4 tiles by the core's coder, as strips are; others by libtiff.
            const bool done =
                bits ? CodeGroup4Strip(tileSize, tileSize, tile.data(),
                                       static_cast<std::ptrdiff_t>(tileRowBytes), coded, error) &&
                           TIFFWriteRawTile(tiff, index, coded.data(),
                                            static_cast<tmsize_t>(coded.size())) >= 0
                     : TIFFWriteEncodedTile(tiff, index, tile.data(), tileBytes) >= 0;
            if (!done) {
                if (error.empty()) error = "libtiff cannot encode a tile";
                return false;
            }
        }
    }
    return true;
}

// group4Whole: the rows handed to libtiff one at a time, from the top.
bool WriteRowByRow(RowSource& source, TIFF* tiff, std::string& error) {
    if (TIFFWriteBufferSetup(tiff, nullptr, compressedBufferBytes) == 0) {
        error = "libtiff: out of memory for its buffer";
        return false;
    }
    bool encoded = true;
    const auto take = [&](const RowBand& band) {
        for (std::uint32_t i = 0; i < band.rowCount && encoded; ++i) {
            // libtiff takes a writable line because some codecs and predictors change it in
            // place; Group 4 and Deflate without a predictor, as written here, only read it.
            auto* row =
                const_cast<std::uint8_t*>(band.rows + band.stride * static_cast<std::ptrdiff_t>(i));
            encoded = TIFFWriteScanline(tiff, row, band.firstRow + i, 0) >= 0;
        }
        return encoded;
    };
    std::string readError;
    if (!source.ReadBands(BandPlan{16, BandOrder::topFirst}, take, readError)) {
        error = readError;
        return false;
    }
    if (!encoded) error = "libtiff cannot encode a strip";
    return encoded;
}

// The tile size for a picture stored as columns, in one pass over its stored lines; 0 when
// it is written in strips.
std::uint32_t TurnedTileSize(const StoredColumns& columns) {
    if (columns.lineBytes == 0) return 0;
    const std::uint64_t fits = turnedRunBytes / columns.lineBytes / 16 * 16;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(fits, 16, turnedTileSize));
}

}  // namespace

bool WriteTiff(RowSource& source, const OutputSettings& settings, OutputSink& sink,
               std::string& error) {
    const PictureLayout& layout = source.Layout();
    if (layout.width == 0 || layout.height == 0) {
        error = "an image of " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels cannot be stored as TIFF";
        return false;
    }
    const bool sized = settings.tiffStrips == TiffStrips::ofAbout64KiB;
    const auto rowsPerStrip = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(stripBytesWanted / layout.rowBytes, 1, layout.height));
    std::vector<std::uint8_t> strip;
    try {
        if (sized) strip.resize(std::size_t{rowsPerStrip} * layout.rowBytes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for a strip of " + std::to_string(layout.rowBytes) + "-byte rows";
        return false;
    }
    if (settings.map) RegisterGeoTiffTags();
    TiffStream stream(sink);
    TIFF* tiff = stream.Open("w");
    if (tiff == nullptr) {
        error = stream.Error();
        return false;
    }
    // A picture stored as columns is written in tiles, in one pass over its stored lines.
    const StoredColumns columns =
        sized ? source.Columns().value_or(StoredColumns{}) : StoredColumns{};
    const std::uint32_t tileSize = TurnedTileSize(columns);
    WriteFields(tiff, layout, tileSize != 0 || !sized ? 0 : rowsPerStrip, settings, tileSize);
    if (settings.map) WriteGeoTiffTags(tiff, *settings.map, settings.epsg);
    if (tileSize != 0 || !sized) {
        const bool written = tileSize != 0 ? WriteTurnedTiles(source, columns.orientation, tiff,
                                                              tileSize, columns.lineBytes, error)
                                           : WriteRowByRow(source, tiff, error);
        const bool closed = stream.Close();
        if (tileSize != 0 && !written) return false;
        if (!closed) {
            // What the stream says comes first: a failed write is why a row was not coded.
            if (!stream.Error().empty() || written) error = stream.Error();
            return false;
        }
        return written;
    }
    bool encoded = true;
    const std::uint32_t strips = (layout.height + rowsPerStrip - 1) / rowsPerStrip;
    std::optional<TiffStripCoder> coder;
    if (settings.codingThreads > 1 && strips > 1) {
        coder.emplace(tiff, layout, std::size_t{rowsPerStrip} * layout.rowBytes,
                      settings.codingThreads);
    }
    const auto take = [&](const RowBand& band) {
        if (coder) {
            encoded = coder->Add(band.firstRow / rowsPerStrip, band.rowCount, band.rows,
                                 band.stride);
            return encoded;
        }
        if (layout.bitsPerSample == 1) {
            encoded = CodeGroup4Strip(layout.width, band.rowCount, band.rows, band.stride, strip,
                                      error) &&
                      TIFFWriteRawStrip(tiff, band.firstRow / rowsPerStrip, strip.data(),
                                        static_cast<tmsize_t>(strip.size())) >= 0;
            return encoded;
        }
        const std::uint8_t* data = StripOf(band, layout.rowBytes, strip);
        // libtiff takes a writable strip for codecs that work in place; Group 4 and Deflate
        // without a predictor only read it.
        encoded = TIFFWriteEncodedStrip(
                      tiff, band.firstRow / rowsPerStrip, const_cast<std::uint8_t*>(data),
                      static_cast<tmsize_t>(band.rowCount * layout.rowBytes)) >= 0;
        return encoded;
    };
    std::string readError;
    const bool read = source.ReadBands(BandPlan{rowsPerStrip, BandOrder::any}, take, readError);
    if (coder) {
        // The last strips are coded and written, or, after a failure, the strips being coded
        // are waited for: nothing may write into the TIFF once it is closed.
        if (read && encoded) encoded = coder->Finish();
        if (!encoded) error = coder->Error();
        coder.reset();
    }
    const bool closed = stream.Close();
    if (!read) {
        error = readError;
        return false;
    }
    if (!closed || !encoded) {
        if (!stream.Error().empty()) {
            error = stream.Error();
        } else if (error.empty()) {
            error = "libtiff cannot encode a strip";
        }
        return false;
    }
    return true;
}

}  // namespace ingrconvert
