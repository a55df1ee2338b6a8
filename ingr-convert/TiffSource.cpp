// A TIFF as a picture source: one image (the first directory), strips or tiles, of 1-bit
// (black is 1 whatever the photometric interpretation says), 8-bit grey or palette, 8-bit
// RGB (interleaved), 16- and 32-bit unsigned integers and 32- and 64-bit floats. Rows are
// decoded a strip or a row of tiles at a time. The placement comes from ModelPixelScale and
// ModelTiepoint, or ModelTransformation, of a GeoTIFF, as the corners of the pixels
// (PixelIsPoint moves it by half a pixel); the resolution from the resolution tags.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GeoTiffTags.h"
#include "InputFile.h"
#include "PathText.h"
#include "PictureSource.h"

namespace ingrconvert {

namespace {

// Lets tiff_ close its own handle, also when Open fails halfway and the source is dropped.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff reads the file through the tool's own input file: regular files only, and names in
// any writing system on every system.
struct TiffInput {
    std::unique_ptr<InputFile> file;
    // ReadAt takes an explicit offset, so the current position that libtiff relies on is kept
    // here.
    std::uint64_t position = 0;
};

// Reads at the kept position and moves it by the bytes actually got. A short count is passed on as
// it is, and libtiff sees from it that the data ended early.
tmsize_t ReadInput(thandle_t handle, void* data, tmsize_t size) {
    auto* input = static_cast<TiffInput*>(handle);
    if (size <= 0) return 0;
    const std::size_t got = input->file->ReadAt(input->position, static_cast<std::uint8_t*>(data),
                                                static_cast<std::size_t>(size));
    input->position += got;
    return static_cast<tmsize_t>(got);
}

// The file is opened for reading only; libtiff's interface still asks for a write function.
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

// The offset type is unsigned, so a step back arrives as a huge number and the sum wraps round to
// the right place: from position 100, an offset of -20 gives 80.
toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<TiffInput*>(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? input->position
                               : whence == SEEK_END ? input->file->Size()
                                                    : 0;
    input->position = base + offset;
    return input->position;
}

// The file belongs to TiffInput, which closes it when destroyed, so TIFFClose has only success to
// report here.
int CloseInput(thandle_t) {
    return 0;
}

toff_t InputSize(thandle_t handle) {
    return static_cast<TiffInput*>(handle)->file->Size();
}

// Returning 0 tells libtiff that the file cannot be mapped, so it fetches its data through
// ReadInput.
int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

// Open must succeed before ReadRows is called. Rows are then handed out strictly in order, from
// one decoded band that FillBand replaces when next_ leaves it.
class TiffSource final : public PictureSource {
public:
    bool Open(const std::string& input, std::string& error);
    bool ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                  std::string& error) override;

private:
    bool FillBand(std::string& error);
    void TakeGeoreferencing();

    TiffInput input_;  // before tiff_, which reads it until it is closed
    std::unique_ptr<TIFF, TiffCloser> tiff_;
    std::uint16_t bits_ = 0, samples_ = 1, photometric_ = 0;
    bool tiled_ = false;
    // band_ holds rows bandTop_ up to, but not including, bandTop_ + bandLines_. No lines at the
    // start means that the first row forces a decode.
    std::uint32_t bandTop_ = 0, bandLines_ = 0;  // the decoded band of whole rows
    std::uint32_t next_ = 0;
    std::size_t tiffRowBytes_ = 0;
    std::vector<std::uint8_t> band_, tile_;
};

bool TiffSource::Open(const std::string& input, std::string& error) {
    // This comes before the file is opened because opening already reads the first directory, tags
    // included.
    RegisterGeoTiffTags();
    // These handlers hold for the whole process. With both off libtiff prints nothing, and
    // failures show only in return values, from which the messages here are made.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    input_.file = InputFile::Open(PathFromUtf8(input), error);
    if (!input_.file) return false;
    // The "m" turns memory mapping off. libtiff keeps the address of input_, so this object must
    // stay where it is while the handle is open.
    tiff_.reset(TIFFClientOpen("TIFF", "rm", &input_, ReadInput, WriteNothing, SeekInput,
                               CloseInput, InputSize, NoMap, NoUnmap));
    if (!tiff_) {
        error = "libtiff cannot read this TIFF";
        return false;
    }
    TIFF* t = tiff_.get();
    std::uint16_t format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(t, TIFFTAG_IMAGEWIDTH, &picture_.width);
    TIFFGetFieldDefaulted(t, TIFFTAG_IMAGELENGTH, &picture_.height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples_);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    // This tag has no default in libtiff. When it is absent, a set bit counts as black, as in
    // ReadRows.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric_)) photometric_ = PHOTOMETRIC_MINISWHITE;
    if (picture_.width == 0 || picture_.height == 0) {
        error = "the TIFF holds no pixels";
        return false;
    }
    // With a single sample both layouts are the same, so only pictures of several samples are
    // refused; the reads below ask for plane 0 alone.
    if (samples_ > 1 && planar != PLANARCONFIG_CONTIG) {
        error = "a TIFF whose colours lie in separate planes is not read";
        return false;
    }
    const bool isFloat = format == SAMPLEFORMAT_IEEEFP;
    const bool isInteger = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT;
    bool read = true;
    // Samples, bits and format decide the kind together. Signed and unsigned integers share a
    // kind, while 32-bit samples become integers or floats by their format.
    if (samples_ == 1 && bits_ == 1 && isInteger) {
        picture_.kind = SourceKind::bilevel;
    } else if (samples_ == 1 && bits_ == 8 && isInteger) {
        picture_.kind =
            photometric_ == PHOTOMETRIC_PALETTE ? SourceKind::palette8 : SourceKind::grey8;
    } else if (samples_ == 3 && bits_ == 8 && photometric_ == PHOTOMETRIC_RGB) {
        picture_.kind = SourceKind::rgb8;
    } else if (samples_ == 1 && bits_ == 16 && isInteger) {
        picture_.kind = SourceKind::unsigned16;
    } else if (samples_ == 1 && bits_ == 32 && isInteger) {
        picture_.kind = SourceKind::unsigned32;
    } else if (samples_ == 1 && bits_ == 32 && isFloat) {
        picture_.kind = SourceKind::float32;
    } else if (samples_ == 1 && bits_ == 64 && isFloat) {
        picture_.kind = SourceKind::float64;
    } else {
        read = false;
    }
    if (!read) {
        error = "a TIFF of " + std::to_string(samples_) + " sample" + (samples_ == 1 ? "" : "s") +
                " of " + std::to_string(bits_) +
                " bits per pixel, which no Intergraph data type holds (1-bit, 8-bit grey or "
                "palette, 8-bit RGB, 16- and 32-bit integers, 32- and 64-bit floats are)";
        return false;
    }
    if (format == SAMPLEFORMAT_INT && bits_ > 8)
        picture_.notes.push_back(
            "signed samples are written as they are; Intergraph readers "
            "take them for unsigned");
    if (picture_.kind == SourceKind::palette8) {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            picture_.colourTable.resize(256);
            // Entries of the colour map have 16 bits and the table's have 8, so the high byte is
            // kept: 65535 gives 255 and 32768 gives 128.
            for (std::size_t i = 0; i < 256; ++i)
                picture_.colourTable[i] = ingr_rgb{static_cast<std::uint8_t>(red[i] >> 8),
                                                   static_cast<std::uint8_t>(green[i] >> 8),
                                                   static_cast<std::uint8_t>(blue[i] >> 8)};
        }
    }
    float resolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &resolution) && resolution > 0) {
        if (unit == RESUNIT_INCH) picture_.dpi = static_cast<double>(resolution);
        // A resolution of 100 dots per centimetre becomes 254 dpi. A file whose unit is neither
        // inch nor centimetre leaves dpi as it was.
        if (unit == RESUNIT_CENTIMETER) picture_.dpi = static_cast<double>(resolution) * 2.54;
    }
    tiled_ = TIFFIsTiled(t) != 0;
    // Bytes of one full row of the picture, in tiled files too, rounded up to whole bytes: 20
    // pixels of 1 bit take 3.
    tiffRowBytes_ = static_cast<std::size_t>(TIFFScanlineSize64(t));
    TakeGeoreferencing();
    return true;
}

void TiffSource::TakeGeoreferencing() {
    TIFF* t = tiff_.get();
    std::array<double, 6> map{};
    bool placed = false;
    std::uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(t, tagModelTransformation, &count, &values) && count >= 16) {
        // The tag is a 4 x 4 matrix, row by row, so x = v[0] * column + v[1] * row + v[3]. The map
        // wants the origin first, then the steps per column and per row, for x and then for y.
        map = {values[3], values[0], values[1], values[7], values[4], values[5]};
        placed = true;
    } else {
        std::uint16_t scaleCount = 0, tieCount = 0;
        double *scale = nullptr, *ties = nullptr;
        // Only the first tiepoint counts. Rows run down while y runs up, hence the negative row
        // step: pixel (0, 0) at (1000, 5000) with a scale of 2 gives {1000, 2, 0, 5000, 0, -2},
        // which puts row 10 at y = 4980.
        if (TIFFGetField(t, tagModelPixelScale, &scaleCount, &scale) && scaleCount >= 2 &&
            TIFFGetField(t, tagModelTiepoint, &tieCount, &ties) && tieCount >= 6) {
            // The tiepoint's pixel (i, j) lies at (x, y).
            map = {ties[3] - ties[0] * scale[0], scale[0], 0,
                   ties[4] + ties[1] * scale[1], 0,        -scale[1]};
            placed = true;
        }
    }
    if (!placed) return;
    if (ReadRasterType(t) == rasterPixelIsPoint) {
        // The values are of pixel centres: the corner lies half a pixel back.
        map[0] -= (map[1] + map[2]) / 2;
        // In the tiepoint example above, the origin moves from (1000, 5000) to (999, 5001).
        map[3] -= (map[4] + map[5]) / 2;
    }
    picture_.geotransform = map;
}

// Decodes the band that holds row next_: a single row of a file in strips, or a full row of tiles
// joined into picture rows.
bool TiffSource::FillBand(std::string& error) {
    TIFF* t = tiff_.get();
    const std::uint32_t height = picture_.height;
    if (!tiled_) {
        // One row at a time through the strip decoder: libtiff keeps one strip.
        bandTop_ = next_;
        bandLines_ = 1;
        band_.resize(tiffRowBytes_);
        // Since next_ rises one row at a time, libtiff can go on within the strip instead of
        // decoding it again from its start.
        if (TIFFReadScanline(t, band_.data(), next_, 0) < 0) {
            error = "libtiff cannot decode row " + std::to_string(next_);
            return false;
        }
        return true;
    }
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) {
        error = "the TIFF's tiles have no size";
        return false;
    }
    // Rounds down to the top of the row of tiles. With tiles 256 high and a picture 750 high, row
    // 700 gives a band that starts at 512 and has 238 lines.
    bandTop_ = next_ / tileHeight * tileHeight;
    bandLines_ = std::min(tileHeight, height - bandTop_);
    band_.assign(tiffRowBytes_ * bandLines_, 0);
    tile_.resize(static_cast<std::size_t>(TIFFTileSize64(t)));
    const std::size_t tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize64(t));
    const std::size_t bitsPerPixel = std::size_t{bits_} * samples_;
    for (std::uint32_t x = 0; x < picture_.width; x += tileWidth) {
        if (TIFFReadTile(t, tile_.data(), x, bandTop_, 0, 0) < 0) {
            error = "libtiff cannot decode the tile at column " + std::to_string(x) + ", row " +
                    std::to_string(bandTop_);
            return false;
        }
        // Tiles start on byte boundaries here: 1-bit tiles are multiples of 16 pixels wide.
        const std::size_t from = x * bitsPerPixel / 8;
        // The last tile may reach past the right edge, and its surplus is cut: for 1000 grey
        // pixels in tiles of 256, the tile at 768 gives 232 bytes.
        const std::size_t bytes = std::min(tileRowBytes, tiffRowBytes_ - from);
        // Tiles in the bottom row keep their full height, so rows below the picture are left out
        // here.
        for (std::uint32_t r = 0; r < bandLines_; ++r)
            std::memcpy(band_.data() + r * tiffRowBytes_ + from, tile_.data() + r * tileRowBytes,
                        bytes);
    }
    return true;
}

// Goes on from the row after the last one handed out; all calls together must not ask for more
// rows than the picture has. Each row needs one byte per pixel when bilevel, else tiffRowBytes_
// bytes.
bool TiffSource::ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                          std::string& error) {
    for (std::uint32_t i = 0; i < count; ++i, ++next_) {
        if (next_ < bandTop_ || next_ >= bandTop_ + bandLines_) {
            if (!FillBand(error)) return false;
        }
        const std::uint8_t* row = band_.data() + (next_ - bandTop_) * tiffRowBytes_;
        std::uint8_t* out = rows + i * stride;
        if (picture_.kind == SourceKind::bilevel) {
            // Black is 1: a set bit with WhiteIsZero, a clear one otherwise.
            const unsigned black = photometric_ == PHOTOMETRIC_MINISBLACK ? 0u : 1u;
            // The leftmost pixel is the top bit, so pixel 10 is bit 5 of byte 1. The comparison
            // turns either interpretation into 1 for black and 0 for white.
            for (std::uint32_t x = 0; x < picture_.width; ++x)
                out[x] = static_cast<std::uint8_t>(((row[x / 8] >> (7 - x % 8)) & 1u) == black);
        } else {
            std::memcpy(out, row, tiffRowBytes_);  // libtiff hands samples in machine order
        }
    }
    return true;
}

}  // namespace

// The source is built on the heap before it is opened, so returning the pointer does not move the
// input that libtiff refers to.
std::unique_ptr<PictureSource> OpenTiffSource(const std::string& input, std::string& error) {
    auto source = std::make_unique<TiffSource>();
    if (!source->Open(input, error)) return nullptr;
    return source;
}

}  // namespace ingrconvert
