// The Intergraph source and the choice among the three by the file's first bytes. An
// Intergraph input is read in stored order with its header fields kept, so that a file
// converted to another type of Intergraph file keeps its orientation, matrix and table.
#include "PictureSource.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "InputFile.h"
#include "LibraryImage.h"
#include "PathText.h"

namespace ingrconvert {

namespace {

// Owns the open image and reads it once from first row to last. Describe() must succeed before
// LayOutRows(), which derives the layout from the picture filled in there.
class IngrSource final : public PictureSource {
public:
    explicit IngrSource(std::unique_ptr<LibraryImage> image) : image_(std::move(image)) {}
    bool Describe(std::string& error);
    bool ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                  std::string& error) override;
    std::string Damage() const override {
        return DamageWithCounts(image_->Damage(), image_->Info());
    }

private:
    std::unique_ptr<LibraryImage> image_;
    // The stored row at which the next ReadRows() starts.
    std::uint32_t next_ = 0;
};

bool IngrSource::Describe(std::string& error) {
    const ingr_info& info = image_->Info();
    SourcePicture& p = picture_;
    p.width = info.width;
    p.height = info.height;
    // The order of these tests matters: three bands are looked for before the one-byte test, which
    // would otherwise take 8-bit colour for grey or palette, and float before the plain sizes, so
    // that a 4-byte float does not become unsigned32. What is left, such as 8-byte integers, is
    // refused.
    if (info.bits_per_sample == 1) {
        p.kind = SourceKind::bilevel;
    } else if (info.bands == 3) {
        p.kind = SourceKind::rgb8;
    } else if (info.bytes_per_sample == 1) {
        p.kind = image_->ColourTable().empty() ? SourceKind::grey8 : SourceKind::palette8;
    } else if (info.sample_format == INGR_SAMPLE_FLOAT) {
        p.kind = info.bytes_per_sample == 4 ? SourceKind::float32 : SourceKind::float64;
    } else if (info.bytes_per_sample == 2) {
        p.kind = SourceKind::unsigned16;
    } else if (info.bytes_per_sample == 4) {
        p.kind = SourceKind::unsigned32;
    } else {
        error = "its samples have no Intergraph type to be written as";
        return false;
    }
    // Kept whatever the kind is; LayOutRows() makes a palette of it only for palette8.
    p.colourTable = image_->ColourTable();
    p.dpi = info.dpi;
    // A value outside 1 to 7 is replaced by 4, which LayOutRows() treats as upright, and a note
    // records the change: 0 becomes 4 with a note, 7 stays as it is.
    p.orientation = info.orientation >= 1 && info.orientation <= 7 ? info.orientation : 4;
    if (info.orientation != p.orientation)
        p.notes.push_back("orientation " + std::to_string(info.orientation) +
                          " is not written: the output has orientation 4");
    p.hasMatrix = info.has_matrix != 0;
    std::memcpy(p.matrix, info.matrix, sizeof p.matrix);
    p.hasMinMax = info.has_min_max != 0;
    p.minimum = info.minimum;
    p.maximum = info.maximum;
    return true;
}

// Rows come in sequence, with no way to go back. The flags are 0, in step with the layout's
// readFlags, so bilevel pixels arrive as one byte each.
bool IngrSource::ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                          std::string& error) {
    ingr_error failure{};
    if (ingr_read_rows(image_->Handle(), next_, count, rows, stride, 0, &failure) != INGR_OK) {
        error = RefusalText(failure);
        return false;
    }
    // Moved only after a successful read, so a failure leaves the position where it was.
    next_ += count;
    return true;
}

struct KindLayout {
    PixelKind kind;
    std::uint32_t bands;
    std::uint32_t bitsPerSample;
    ingr_sample_format sampleFormat;
    // The size in the row buffer, not in the file: a bilevel pixel has 1 bit per sample but takes
    // a whole byte here.
    std::size_t bytesPerPixel;
};

KindLayout LayoutOfKind(SourceKind kind) {
    switch (kind) {
        case SourceKind::bilevel:
            return {PixelKind::bilevel, 1, 1, INGR_SAMPLE_UNSIGNED, 1};  // a byte per pixel
        case SourceKind::grey8:
            return {PixelKind::grey, 1, 8, INGR_SAMPLE_UNSIGNED, 1};
        case SourceKind::palette8:
            return {PixelKind::palette, 1, 8, INGR_SAMPLE_UNSIGNED, 1};
        case SourceKind::rgb8:
            return {PixelKind::rgb, 3, 8, INGR_SAMPLE_UNSIGNED, 3};
        case SourceKind::unsigned16:
            return {PixelKind::wide, 1, 16, INGR_SAMPLE_UNSIGNED, 2};
        case SourceKind::unsigned32:
            return {PixelKind::wide, 1, 32, INGR_SAMPLE_UNSIGNED, 4};
        case SourceKind::float32:
            return {PixelKind::wide, 1, 32, INGR_SAMPLE_FLOAT, 4};
        case SourceKind::float64:
            return {PixelKind::wide, 1, 64, INGR_SAMPLE_FLOAT, 8};
    }
    // Reached only by a value outside the enumeration, which is treated as grey8.
    return {PixelKind::grey, 1, 8, INGR_SAMPLE_UNSIGNED, 1};
}

// Passes a null source through, so that the error set by the opener reaches the caller. Without
// libtiff and libpng nothing calls this, hence the attribute.
[[maybe_unused]] std::unique_ptr<PictureSource> LaidOut(std::unique_ptr<PictureSource> source) {
    if (source) source->LayOutRows();
    return source;
}

}  // namespace

// Derives the layout from the picture, so it must run after the picture is described and before
// ReadBands(), which sizes its buffer from the layout.
void PictureSource::LayOutRows() {
    const KindLayout kind = LayoutOfKind(picture_.kind);
    PictureLayout& layout = layout_;
    layout.width = picture_.width;
    layout.height = picture_.height;
    layout.kind = kind.kind;
    layout.bands = kind.bands;
    layout.bitsPerSample = kind.bitsPerSample;
    layout.sampleFormat = kind.sampleFormat;
    layout.palette.clear();
    if (kind.kind == PixelKind::palette) {
        // Always 256 entries, so that every 8-bit index has a colour. A table of 16 fills entries
        // 0 to 15 and leaves the rest black; entries past 256 are dropped.
        layout.palette.assign(256, ingr_rgb{0, 0, 0});
        const std::size_t entries = std::min<std::size_t>(256, picture_.colourTable.size());
        std::copy_n(picture_.colourTable.begin(), entries, layout.palette.begin());
    }
    layout.readFlags = 0;  // bilevel pixels as bytes, as the library's writer takes them
    // Multiplied as size_t, not as 32-bit numbers. A row of 1000 pixels takes 3000 bytes as rgb8
    // and 1000 as bilevel, not 125.
    layout.rowBytes = kind.bytesPerPixel * std::size_t{picture_.width};
    layout.upright = picture_.orientation == 4;
}

// Cuts the picture into bands from the top down: 1000 rows at 300 per band come as 300, 300, 300
// and 100. ReadRows() is given no row number, so the bands must be asked for in this order and
// without gaps.
bool PictureSource::ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) {
    const std::uint32_t height = layout_.height;
    // At least one row, since with zero the loop would never advance.
    const std::uint32_t rows = std::max<std::uint32_t>(1, plan.rowsPerBand);
    // One buffer serves all the bands and is overwritten by the next read, so the taker must
    // finish with the rows, or copy them, before it returns.
    std::vector<std::uint8_t> band(layout_.rowBytes * std::min(rows, height));
    for (std::uint32_t top = 0; top < height; top += rows) {
        const std::uint32_t count = std::min(rows, height - top);
        if (!ReadRows(count, band.data(), layout_.rowBytes, error)) return false;
        const RowBand read{top, count, band.data(), static_cast<std::ptrdiff_t>(layout_.rowBytes)};
        // A taker that wants no more rows ends the loop without an error; only a failed read
        // returns false.
        if (!take(read)) break;
    }
    return true;
}

const char* SourceKindText(SourceKind kind) {
    switch (kind) {
        case SourceKind::bilevel:
            return "bilevel";
        case SourceKind::grey8:
            return "8-bit grey";
        case SourceKind::palette8:
            return "8-bit paletted";
        case SourceKind::rgb8:
            return "24-bit colour";
        case SourceKind::unsigned16:
            return "16-bit";
        case SourceKind::unsigned32:
            return "32-bit";
        case SourceKind::float32:
            return "32-bit float";
        case SourceKind::float64:
            return "64-bit float";
    }
    return "";
}

// Chooses the reader by content, not by file extension: TIFF and PNG are recognised by their first
// bytes, and everything else is left to the library to accept or refuse. Null comes back with
// `error` set.
std::unique_ptr<PictureSource> OpenPictureSource(const std::string& input,
                                                 const ingr_limits& limits, std::string& error) {
    std::uint8_t magic[8] = {};
    {
        // The inner scope closes this file before a reader opens the same name again.
        const std::unique_ptr<InputFile> file = InputFile::Open(PathFromUtf8(input), error);
        if (!file) return nullptr;
        // The result is not examined: bytes that are not filled in stay zero, and neither
        // signature matches an array of zeros.
        file->ReadAt(0, magic, sizeof magic);
    }
    // "II" marks little-endian and "MM" big-endian files, so the version number has its low byte
    // first or last; 42 is classic TIFF and 43 is BigTIFF.
    const bool tiff =
        (magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) &&
         magic[3] == 0) ||
        (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43));
    const bool png = std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0;
    if (tiff) {
#if QZ_CONVERTER_HAS_TIFF
        return LaidOut(OpenTiffSource(input, error));
#else
        error = "a TIFF, which this build reads not (it was built without libtiff)";
        return nullptr;
#endif
    }
    if (png) {
#if QZ_CONVERTER_HAS_PNG
        return LaidOut(OpenPngSource(input, error));
#else
        error = "a PNG, which this build reads not (it was built without libpng)";
        return nullptr;
#endif
    }
    ingr_error refusal{};
    std::unique_ptr<LibraryImage> image = LibraryImage::Open(input, &limits, refusal);
    if (!image) {
        // TIFF and PNG have been ruled out by now, so a file the library does not recognise is
        // none of the three. Other refusals concern an Intergraph file and keep the library's
        // reason.
        error = refusal.status == INGR_NOT_INGR
                    ? std::string("neither an Intergraph raster file, a TIFF nor a PNG")
                    : ToolRefusalText(refusal);
        return nullptr;
    }
    // Held as IngrSource until it is returned, because Describe() belongs to that class and not to
    // the base.
    auto source = std::make_unique<IngrSource>(std::move(image));
    if (!source->Describe(error)) return nullptr;
    source->LayOutRows();
    return source;
}

}  // namespace ingrconvert
