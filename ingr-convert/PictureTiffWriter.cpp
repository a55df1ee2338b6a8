// TIFF from the library's rows, in strips of about 64 KiB written as they are read (in any
// order: a picture stored bottom first is read forwards and its strips written last first),
// so that working memory is one strip whatever the size of the picture; with more than one
// coding thread, a few strips per thread (TiffStripCoder.h). Bilevel pictures
// are Group 4 (WhiteIsZero without a colour table, where 1 is black; a 1-bit palette with
// one), others Deflate; 16-, 32- and 64-bit samples keep their sample format. A georeferenced
// file gives a GeoTIFF: ModelPixelScale and ModelTiepoint for a picture that is not turned
// on the map, ModelTransformation for one that is, PixelIsArea (the mapping is of pixel
// corners), and the coordinate system when its EPSG code is given.
#include <tiffio.h>

#if QZ_CONVERTER_HAS_GEOTIFF
#include <geotiff.h>
#include <geovalues.h>
#include <xtiffio.h>
#endif

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "PictureOutput.h"
#include "RowBands.h"
#include "TiffStream.h"
#include "TiffStripCoder.h"

namespace ingrconvert {

namespace {

constexpr std::size_t stripBytesWanted = std::size_t{64} << 10;

std::uint16_t Photometric(PixelKind kind) {
    switch (kind) {
        case PixelKind::bilevel:
            return PHOTOMETRIC_MINISWHITE;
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

void WriteFields(TIFF* tiff, const PictureLayout& layout, std::uint32_t rowsPerStrip, double dpi) {
    const bool bilevel = layout.bitsPerSample == 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.bands));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SampleFormat(layout.sampleFormat));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, Photometric(layout.kind));
    if (!layout.palette.empty()) SetColourMap(tiff, layout.palette);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (dpi > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

#if QZ_CONVERTER_HAS_GEOTIFF
// EPSG's geographic 2D systems are numbered 4001 to 4999 (4326 is WGS 84); every other code
// is taken as a projected system (32611 is UTM zone 11 N). A code that is neither is the
// user's to get right: the tool does not carry EPSG's register.
bool IsGeographicCode(std::uint32_t code) {
    return code >= 4001 && code <= 4999;
}

void WriteGeoTags(TIFF* tiff, const PixelToMap& map, std::optional<std::uint32_t> epsg) {
    if (!map.Rotated() && map.a > 0 && map.e < 0) {
        const double scale[3] = {map.a, -map.e, 0};
        const double tiepoint[6] = {0, 0, 0, map.c, map.f, 0};
        TIFFSetField(tiff, TIFFTAG_GEOPIXELSCALE, 3, scale);
        TIFFSetField(tiff, TIFFTAG_GEOTIEPOINTS, 6, tiepoint);
    } else {
        const double transformation[16] = {map.a, map.b, 0, map.c, map.d, map.e, 0, map.f,
                                           0,     0,     0, 0,     0,     0,     0, 1};
        TIFFSetField(tiff, TIFFTAG_GEOTRANSMATRIX, 16, transformation);
    }
    GTIF* keys = GTIFNew(tiff);
    if (keys == nullptr) return;
    GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    if (epsg) {
        const bool geographic = IsGeographicCode(*epsg);
        GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1,
                   geographic ? ModelTypeGeographic : ModelTypeProjected);
        GTIFKeySet(keys, geographic ? GeographicTypeGeoKey : ProjectedCSTypeGeoKey, TYPE_SHORT, 1,
                   static_cast<int>(*epsg));
    }
    GTIFWriteKeys(keys);
    GTIFFree(keys);
}

// libgeotiff's tags are known to libtiff once its tag extender is in place.
void RegisterGeoTags() {
    static std::once_flag registered;
    std::call_once(registered, [] { XTIFFInitialize(); });
}
#endif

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

}  // namespace

bool WritePictureTiff(const LibraryImage& image, const PictureLayout& layout,
                      const PictureExtras& extras, OutputSink& sink, std::string& error) {
    if (layout.width == 0 || layout.height == 0) {
        error = "an image of " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + " pixels cannot be stored as TIFF";
        return false;
    }
    const auto rowsPerStrip = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(stripBytesWanted / layout.rowBytes, 1, layout.height));
    std::vector<std::uint8_t> strip;
    try {
        strip.resize(std::size_t{rowsPerStrip} * layout.rowBytes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for a strip of " + std::to_string(layout.rowBytes) + "-byte rows";
        return false;
    }
#if QZ_CONVERTER_HAS_GEOTIFF
    if (extras.map) RegisterGeoTags();
#endif
    TiffStream stream(sink);
    TIFF* tiff = stream.Open("w");
    if (tiff == nullptr) {
        error = stream.Error();
        return false;
    }
    WriteFields(tiff, layout, rowsPerStrip, extras.dpi);
#if QZ_CONVERTER_HAS_GEOTIFF
    if (extras.map) WriteGeoTags(tiff, *extras.map, extras.epsg);
#endif
    bool encoded = true;
    const std::uint32_t strips = (layout.height + rowsPerStrip - 1) / rowsPerStrip;
    std::optional<TiffStripCoder> coder;
    if (extras.codingThreads > 1 && strips > 1) {
        coder.emplace(tiff, layout, std::size_t{rowsPerStrip} * layout.rowBytes,
                      extras.codingThreads);
    }
    const auto take = [&](const RowBand& band) {
        if (coder) {
            encoded = coder->Add(band.firstRow / rowsPerStrip, band.rowCount, band.rows,
                                 band.stride);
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
    const bool read =
        ReadRowBands(image, layout, BandPlan{rowsPerStrip, BandOrder::any}, take, readError);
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
