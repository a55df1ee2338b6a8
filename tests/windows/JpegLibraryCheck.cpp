// qz_jpeg_library_check: the static libjpeg that the cross build links works on Windows. It
// encodes a small colour gradient into memory and decodes it again with the default
// decompression settings (integer IDCT, fancy upsampling), and exits 0 when the picture
// comes back the same size, as RGB, and within the loss of a quality 95 encoding. libjpeg's
// errors come back through the error manager's longjmp, never through exit().
// jpeglib.h uses FILE and size_t without including their header.
#include <stdio.h>
// (kept in this order)
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr JDIMENSION width = 40;
constexpr JDIMENSION height = 24;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

unsigned char Sample(JDIMENSION x, JDIMENSION y, unsigned channel) {
    return static_cast<unsigned char>(channel == 0 ? x * 6 : channel == 1 ? y * 10 : 255 - x * 3);
}

// Both functions keep only C objects in their frames while libjpeg may jump back.
bool Encode(unsigned char** stream, unsigned long* size) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    unsigned char row[width * 3];
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, stream, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        for (JDIMENSION x = 0; x < width; ++x) {
            for (unsigned c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, info.next_scanline, c);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool Decode(const unsigned char* stream, unsigned long size, unsigned char* pixels,
            JDIMENSION* decodedWidth, JDIMENSION* decodedHeight, int* components) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *decodedWidth = info.output_width;
    *decodedHeight = info.output_height;
    *components = info.output_components;
    if (info.output_width != width || info.output_height > height || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return true;  // the caller names what came back
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {pixels + 3 * width * info.output_scanline};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

int main() {
    unsigned char* stream = nullptr;
    unsigned long size = 0;
    if (!Encode(&stream, &size)) {
        std::fprintf(stderr, "libjpeg could not encode the picture\n");
        return 1;
    }
    std::vector<unsigned char> pixels(3 * width * height);
    JDIMENSION decodedWidth = 0, decodedHeight = 0;
    int components = 0;
    const bool decoded =
        Decode(stream, size, pixels.data(), &decodedWidth, &decodedHeight, &components);
    std::free(stream);
    if (!decoded) {
        std::fprintf(stderr, "libjpeg could not decode the picture it encoded\n");
        return 1;
    }
    if (decodedWidth != width || decodedHeight != height || components != 3) {
        std::fprintf(stderr, "decoded %ux%u with %d components, want %ux%u with 3\n", decodedWidth,
                     decodedHeight, components, width, height);
        return 1;
    }
    int worst = 0;
    for (JDIMENSION y = 0; y < height; ++y) {
        for (JDIMENSION x = 0; x < width; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                const int difference = std::abs(pixels[3 * (width * y + x) + c] - Sample(x, y, c));
                if (difference > worst) worst = difference;
            }
        }
    }
    // A smooth gradient at quality 95 comes back within a few levels; a broken decoder (or
    // a mix-up of colour spaces) is off by far more.
    if (worst > 12) {
        std::fprintf(stderr, "a sample came back %d levels away from what was encoded\n", worst);
        return 1;
    }
    std::printf("libjpeg %d: %ux%u RGB through %lu bytes, at most %d levels off\n",
                JPEG_LIB_VERSION, width, height, size, worst);
    return 0;
}
