/*
 * Connects libpng to an OutputSink. CreatePngWriter registers one PngOutput as both error pointer
 * and write pointer, so it must outlive the png structure.
 */
#include "PngSink.h"

#include <cstdio>

namespace ingrconvert {

namespace {

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    // The sink keeps the reason of a failed write for the message.
    if (!output->sink->Write(data, length)) png_error(png, "cannot write the output");
}

void FlushData(png_structp) {}

void ReportError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(output->error, sizeof output->error, "libpng: %s", message);
    // libpng does not allow an error handler to return, so control goes to the caller's setjmp,
    // which must already be set.
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool CreatePngWriter(PngOutput& output, png_structp& png, png_infop& info) {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, &ReportError, &IgnoreWarning);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures; png_destroy_write_struct accepts a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        png = nullptr;
        return false;
    }
    png_set_write_fn(png, &output, &WriteData, &FlushData);
    return true;
}

}  // namespace ingrconvert
