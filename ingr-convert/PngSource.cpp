// A PNG as a picture source, row by row through libpng: 1-bit grey is bilevel (black, 0 in
// PNG, becomes 1); other grey depths become 8 bits, 16-bit grey stays 16-bit; a palette
// stays a palette of 8-bit indices with its table; colour is 8-bit RGB (16-bit colour is cut
// to 8 bits, alpha dropped, each with a note). An interlaced PNG is decoded whole first (its
// passes need the whole picture). The resolution comes from pHYs.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "InputFile.h"
#include "PathText.h"
#include "PictureSource.h"

namespace ingrconvert {

namespace {

class PngSource final : public PictureSource {
public:
    ~PngSource() override;
    bool Open(const std::string& input, std::string& error);
    bool ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                  std::string& error) override;
    // The next `size` bytes of the file; false when it has fewer.
    bool ReadAt(std::uint8_t* data, std::size_t size) {
        const std::size_t got = file_->ReadAt(position_, data, size);
        position_ += got;
        return got == size;
    }

private:
    bool ReadRow(std::uint8_t* row);

    std::unique_ptr<InputFile> file_;
    std::uint64_t position_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> whole_;  // an interlaced picture, decoded at once
    std::uint32_t next_ = 0;
};

// libpng reads through the tool's own input file: regular files only, and names in any
// writing system on every system. A file that ends early is an error of libpng's.
void ReadInput(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (!source->ReadAt(data, size)) png_error(png, "the file ends early");
}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

PngSource::~PngSource() {
    if (png_ != nullptr) png_destroy_read_struct(&png_, &info_, nullptr);
}

bool PngSource::Open(const std::string& input, std::string& error) {
    file_ = InputFile::Open(PathFromUtf8(input), error);
    if (!file_) return false;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
    if (info_ == nullptr) {
        error = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png_))) {
        error = "libpng cannot read this PNG";
        return false;
    }
    png_set_read_fn(png_, this, ReadInput);
    png_read_info(png_, info_);
    const png_uint_32 width = png_get_image_width(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    const int depth = png_get_bit_depth(png_, info_);
    const int type = png_get_color_type(png_, info_);
    picture_.width = width;
    picture_.height = height;
    if (type == PNG_COLOR_TYPE_GRAY && depth == 1) {
        picture_.kind = SourceKind::bilevel;
    } else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        picture_.kind = depth == 16 ? SourceKind::unsigned16 : SourceKind::grey8;
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png_);
        if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png_);
        if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_strip_alpha(png_);
            picture_.notes.push_back("its alpha channel is not written");
        }
    } else if (type == PNG_COLOR_TYPE_PALETTE) {
        picture_.kind = SourceKind::palette8;
        if (depth < 8) png_set_packing(png_);
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png_, info_, &palette, &entries) != 0) {
            for (int i = 0; i < entries; ++i)
                picture_.colourTable.push_back(
                    ingr_rgb{palette[i].red, palette[i].green, palette[i].blue});
        }
    } else {
        picture_.kind = SourceKind::rgb8;
        if (depth == 16) {
            png_set_strip_16(png_);
            picture_.notes.push_back("its 16-bit colour samples are written as 8-bit ones");
        }
        if ((type & PNG_COLOR_MASK_ALPHA) != 0) {
            png_set_strip_alpha(png_);
            picture_.notes.push_back("its alpha channel is not written");
        }
    }
    png_uint_32 xPixels = 0, yPixels = 0;
    int unit = 0;
    if (png_get_pHYs(png_, info_, &xPixels, &yPixels, &unit) != 0 && unit == PNG_RESOLUTION_METER &&
        xPixels > 0)
        picture_.dpi = xPixels * 0.0254;
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    rowBytes_ = png_get_rowbytes(png_, info_);
    row_.resize(rowBytes_);
    if (passes > 1) {
        whole_.resize(rowBytes_ * height);
        std::vector<png_bytep> pointers(height);
        for (png_uint_32 y = 0; y < height; ++y) pointers[y] = whole_.data() + y * rowBytes_;
        png_read_image(png_, pointers.data());
    }
    return true;
}

bool PngSource::ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                         std::string& error) {
    if (setjmp(png_jmpbuf(png_))) {
        error = "libpng cannot decode row " + std::to_string(next_);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i, ++next_) {
        std::uint8_t* row = row_.data();
        if (!whole_.empty()) {
            row = whole_.data() + std::size_t{next_} * rowBytes_;
        } else {
            png_read_row(png_, row, nullptr);
        }
        std::uint8_t* out = rows + i * stride;
        if (picture_.kind == SourceKind::bilevel) {
            for (std::uint32_t x = 0; x < picture_.width; ++x)
                out[x] = static_cast<std::uint8_t>(((row[x / 8] >> (7 - x % 8)) & 1u) == 0);
        } else {
            std::memcpy(out, row, rowBytes_);
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<PictureSource> OpenPngSource(const std::string& input, std::string& error) {
    auto source = std::make_unique<PngSource>();
    if (!source->Open(input, error)) return nullptr;
    return source;
}

}  // namespace ingrconvert
