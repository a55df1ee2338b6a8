/*
 * Reads TIFF, PNG and BMP files back into a common RawPicture, and a TIFF's georeferencing into
 * GeoTags, so that tests can compare stored values directly. Each picture reader fills in the
 * header fields first, then the palette, then the rows, since the sizes of the later parts follow
 * from the earlier ones. Failure is reported through the picture's error text and not by an
 * exception, and fields read before the failure keep their values. TIFF and PNG decoding is left
 * to libtiff and libpng, while BMP bytes are picked apart here.
 */
#include "RawOutputs.h"

#include "ToolRunner.h"

#include <geotiff.h>
#include <geovalues.h>
#include <png.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>

namespace qztest {

RawPicture ReadRawTiff(const std::filesystem::path& path) {
    RawPicture picture;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        picture.error = "libtiff cannot open it";
        return picture;
    }
    std::uint16_t value = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &picture.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &picture.height);
    // The defaulted getter supplies the standard's value when a tag is absent, such as 1 bit and 1
    // sample per pixel; photometric below instead keeps -1 when its tag is missing.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &value);
    picture.bitsPerSample = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &value);
    picture.samplesPerPixel = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &value);
    picture.sampleFormat = value;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &value)) picture.photometric = value;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &value);
    picture.compression = value;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The three colour map pointers refer to memory libtiff owns, so the entries are copied out
    // before the file is closed.
    if (picture.photometric == PHOTOMETRIC_PALETTE &&
        TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        for (int i = 0; i < (1 << picture.bitsPerSample); ++i) {
            // TIFF colour maps hold 16-bit levels; the high byte gives the 8-bit one, so 0xFFFF
            // becomes 0xFF.
            const auto level = [](std::uint16_t v) { return static_cast<std::uint32_t>(v >> 8); };
            picture.palette.push_back((level(red[i]) << 16) | (level(green[i]) << 8) |
                                      level(blue[i]));
        }
    }
    const auto lineBytes = static_cast<std::size_t>(TIFFScanlineSize(tiff));
    if (TIFFIsTiled(tiff) != 0) {
        // Tiles (of a whole number of bytes across) put together into rows.
        std::uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
        const auto tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize(tiff));
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        picture.rows.assign(lineBytes * picture.height, 0);
        // The break below leaves only the inner loop, so this condition also tests the error to
        // stop at the first unreadable tile. Rows not reached stay zero.
        for (std::uint32_t y0 = 0; y0 < picture.height && picture.error.empty(); y0 += tileLength) {
            for (std::uint32_t x0 = 0; x0 < picture.width; x0 += tileWidth) {
                if (TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, 0), tile.data(),
                                        static_cast<tmsize_t>(tile.size())) < 0) {
                    picture.error = "libtiff cannot read a tile";
                    break;
                }
                // Byte offset of the tile within a picture row. With 1-bit samples eight pixels
                // share a byte; otherwise the offset is bytes per pixel times x0: a 64-pixel RGB
                // tile has 192-byte rows, so the tile at x0 = 64 starts at 192 / 64 * 64 = 192.
                const std::size_t from = picture.bitsPerSample == 1
                                             ? x0 / 8
                                             : tileRowBytes / tileWidth * x0;
                // Tiles at the right edge are stored at full width, so the copy is clipped to the
                // row. For 8-bit grey 100 pixels wide in 64-pixel tiles, the second tile gives
                // min(64, 100 - 64) = 36 bytes. The loop below clips the bottom edge in the same
                // way.
                const std::size_t bytes = std::min(tileRowBytes, lineBytes - from);
                for (std::uint32_t y = y0; y < std::min(picture.height, y0 + tileLength); ++y) {
                    std::memcpy(picture.rows.data() + y * lineBytes + from,
                                tile.data() + (y - y0) * tileRowBytes, bytes);
                }
            }
        }
        TIFFClose(tiff);
        return picture;
    }
    Bytes line(lineBytes);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) {
            picture.error = "libtiff cannot read line " + std::to_string(y);
            break;
        }
        picture.rows.insert(picture.rows.end(), line.begin(), line.end());
    }
    TIFFClose(tiff);
    return picture;
}

namespace {

// A libpng error handler must not return, so this one jumps back to the setjmp in ReadPngInto,
// which then sees 1.
void PngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Everything that libpng may jump out of, in a frame that owns nothing.
bool ReadPngInto(png_structp png, png_infop info, std::FILE* file, RawPicture& picture,
                 Bytes& rows) {
    // This must come before the other libpng calls here, because an error in them lands at this
    // point. The pixel buffer belongs to the caller, as a jump would skip the destructors of
    // objects made in this frame.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.bitsPerSample = png_get_bit_depth(png, info);
    picture.colourType = png_get_color_type(png, info);
    picture.samplesPerPixel = png_get_channels(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries)) {
        for (int i = 0; i < entries; ++i) {
            picture.palette.push_back((std::uint32_t{palette[i].red} << 16) |
                                      (std::uint32_t{palette[i].green} << 8) | palette[i].blue);
        }
    }
    // PNG stores 16-bit samples high byte first. The swap has to be requested before
    // png_read_update_info, which puts it into effect for the rows.
    if (picture.bitsPerSample == 16) png_set_swap(png);
    png_read_update_info(png, info);
    const std::size_t lineBytes = png_get_rowbytes(png, info);
    rows.resize(lineBytes * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        png_read_row(png, rows.data() + y * lineBytes, nullptr);
    }
    // Reading on to the end chunk makes a file that is cut off after its last row fail too.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

RawPicture ReadRawPng(const std::filesystem::path& path) {
    RawPicture picture;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        picture.error = "cannot open it";
        return picture;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFailed, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes rows;
    if (!ReadPngInto(png, info, file, picture, rows)) picture.error = "libpng cannot decode it";
    picture.rows = std::move(rows);
    // Reached after success and failure alike, since ReadPngInto turns a jump into an ordinary
    // return.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

namespace {

// Builds a little-endian number from its highest byte down: 36 04 00 00 gives 0x436, or 1078. The
// caller must make sure that all the bytes lie inside the file.
std::uint32_t LE(const Bytes& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

}  // namespace

RawPicture ReadRawBmp(const std::filesystem::path& path) {
    RawPicture picture;
    const Bytes file = ReadFileBytes(path);
    constexpr std::size_t headers = 14 + 40;
    // The size test comes first so that the header reads after it, here and below, stay within the
    // 54 bytes.
    if (file.size() < headers || file[0] != 'B' || file[1] != 'M' || LE(file, 14, 4) != 40 ||
        LE(file, 30, 4) != 0) {
        picture.error = "not an uncompressed BMP with a 40-byte header";
        return picture;
    }
    const std::uint32_t pixelOffset = LE(file, 10, 4);
    picture.width = LE(file, 18, 4);
    const auto height = static_cast<std::int32_t>(LE(file, 22, 4));
    picture.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    picture.bitsPerSample = static_cast<int>(LE(file, 28, 2));
    picture.samplesPerPixel = 1;
    std::uint32_t colours = LE(file, 46, 4);
    // A count of 0 stands for a full palette, 256 entries at 8 bits; at 24 bits it stays 0 and no
    // palette is read.
    if (colours == 0 && picture.bitsPerSample <= 8) colours = 1u << picture.bitsPerSample;
    for (std::uint32_t i = 0; i < colours && headers + 4 * i + 3 < file.size(); ++i) {
        const std::size_t at = headers + 4 * std::size_t{i};
        picture.palette.push_back(std::uint32_t{file[at + 2]} << 16 |
                                  std::uint32_t{file[at + 1]} << 8 | file[at]);
    }
    const std::size_t bits = static_cast<std::size_t>(picture.bitsPerSample);
    const std::size_t rowBytes = (picture.width * bits + 7) / 8;
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes but a
    // stride of 16.
    const std::size_t stride = (picture.width * bits + 31) / 32 * 4;
    // Checking the offset first keeps the subtraction from wrapping round. The exact match then
    // guarantees that each row copied below lies inside the file.
    if (pixelOffset > file.size() || stride * picture.height != file.size() - pixelOffset) {
        picture.error = "the file is not its rows' size: " + std::to_string(file.size());
        return picture;
    }
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Bottom row first unless the height is negative.
        const std::uint32_t stored = height < 0 ? y : picture.height - 1 - y;
        const auto row = file.begin() + static_cast<std::ptrdiff_t>(pixelOffset + stored * stride);
        const std::size_t at = picture.rows.size();
        picture.rows.insert(picture.rows.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
        if (bits == 24) {
            for (std::size_t x = at; x + 2 < picture.rows.size(); x += 3)
                std::swap(picture.rows[x], picture.rows[x + 2]);  // blue, green, red
        }
    }
    return picture;
}

GeoTags ReadGeoTags(const std::filesystem::path& path) {
    GeoTags tags;
    // XTIFFOpen, unlike plain TIFFOpen, makes the GeoTIFF tags known to libtiff. A file that
    // cannot be opened gives the same empty result as one without such tags.
    TIFF* tiff = XTIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return tags;
    auto doubles = [&](ttag_t tag, std::vector<double>& out) {
        std::uint16_t count = 0;
        double* values = nullptr;
        if (TIFFGetField(tiff, tag, &count, &values)) out.assign(values, values + count);
    };
    doubles(TIFFTAG_GEOPIXELSCALE, tags.pixelScale);
    doubles(TIFFTAG_GEOTIEPOINTS, tags.tiepoint);
    doubles(TIFFTAG_GEOTRANSMATRIX, tags.transformation);
    GTIF* keys = GTIFNew(tiff);
    if (keys != nullptr) {
        auto key = [&](geokey_t id, int& out) {
            std::uint16_t value = 0;
            // GTIFKeyGet returns how many values it fetched, so an absent key leaves its field at
            // 0.
            if (GTIFKeyGet(keys, id, &value, 0, 1) == 1) out = value;
        };
        key(GTRasterTypeGeoKey, tags.rasterType);
        key(GTModelTypeGeoKey, tags.modelType);
        key(ProjectedCSTypeGeoKey, tags.projectedCode);
        key(GeographicTypeGeoKey, tags.geographicCode);
        // The key reader was made from the open TIFF, so it is freed before that is closed.
        GTIFFree(keys);
    }
    XTIFFClose(tiff);
    return tags;
}

}  // namespace qztest
