// qz_picture_digest FILE...: one line per PNG or TIFF file with what decides its pixels and a
// SHA-256 of the pixels themselves, decoded by libpng and libtiff without any conversion:
//
//   png 48x64 depth 8 colour 3 palette <sha256> pixels <sha256>
//   tiff 48x64 bits 32 samples 1 format 3 photometric 1 palette none pixels <sha256>
//
// Two tools whose outputs give the same line wrote the same picture, whatever compression
// level, strip layout, chunk order or tags (GeoTIFF keys, the software tag) each chose.
// Rows are hashed top line first as the file stores them (PNG rows packed as in the file,
// TIFF rows as libtiff hands them out), so 1-, 16-, 32-bit and floating-point samples and
// palette indices are compared exactly. A file that does not decode gives a line that says
// why, and the exit status is 1.
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sha256.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hash(const Bytes& bytes) {
    return qztest::Sha256Hex(bytes.data(), bytes.size());
}

struct PngInput {
    const Bytes* file;
    std::size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > input->file->size() - input->at) png_error(png, "the file ends early");
    std::copy_n(input->file->data() + input->at, count, out);
    input->at += count;
}

// What libpng hands out, kept by the caller: while libpng may jump back into
// DecodePngRows, no object with a destructor lives in its frame.
struct PngPicture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    Bytes palette;  // RGB triples
    Bytes pixels;   // the rows as stored, top line first
};

bool DecodePngRows(const Bytes& file, PngPicture& picture) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngInput input{&file, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, ReadPngBytes);
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.depth = png_get_bit_depth(png, info);
    picture.colourType = png_get_color_type(png, info);
    // Each pass of an interlaced file fills in the rows the earlier ones left.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (picture.height != 0 && rowBytes > SIZE_MAX / picture.height) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    picture.pixels.resize(rowBytes * picture.height);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < picture.height; ++y) {
            png_read_row(png, picture.pixels.data() + rowBytes * y, nullptr);
        }
    }
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours) != 0) {
        for (int i = 0; i < colours; ++i) {
            picture.palette.push_back(palette[i].red);
            picture.palette.push_back(palette[i].green);
            picture.palette.push_back(palette[i].blue);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DigestPng(const Bytes& file, std::string& line) {
    PngPicture picture;
    if (!DecodePngRows(file, picture)) {
        line = "libpng cannot decode it";
        return false;
    }
    line = "png " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           " depth " + std::to_string(picture.depth) + " colour " +
           std::to_string(picture.colourType) + " palette " +
           (picture.palette.empty() ? std::string("none") : Hash(picture.palette)) + " pixels " +
           Hash(picture.pixels);
    return true;
}

bool DigestTiff(const char* path, std::string& line) {
    TIFF* tiff = TIFFOpen(path, "r");
    if (tiff == nullptr) {
        line = "libtiff cannot open it";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    Bytes paletteBytes;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (bits <= 16 && TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 0) {
        for (std::uint32_t i = 0; i < (1u << bits); ++i) {
            for (const std::uint16_t value : {red[i], green[i], blue[i]}) {
                paletteBytes.push_back(static_cast<std::uint8_t>(value >> 8));
                paletteBytes.push_back(static_cast<std::uint8_t>(value));
            }
        }
    }
    // The tool writes one plane of interleaved samples; anything else is a different picture.
    bool decoded = planar == PLANARCONFIG_CONTIG;
    Bytes pixels;
    Bytes row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    for (std::uint32_t y = 0; decoded && y < height; ++y) {
        decoded = TIFFReadScanline(tiff, row.data(), y, 0) == 1;
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    TIFFClose(tiff);
    if (!decoded) {
        line = "libtiff cannot decode it";
        return false;
    }
    line = "tiff " + std::to_string(width) + "x" + std::to_string(height) + " bits " +
           std::to_string(bits) + " samples " + std::to_string(samples) + " format " +
           std::to_string(format) + " photometric " + std::to_string(photometric) + " palette " +
           (paletteBytes.empty() ? std::string("none") : Hash(paletteBytes)) + " pixels " +
           Hash(pixels);
    return true;
}

bool Digest(const char* path, std::string& line) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && !in) {
        line = "cannot be read";
        return false;
    }
    static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() >= 8 && std::equal(file.begin(), file.begin() + 8, pngSignature)) {
        return DigestPng(file, line);
    }
    if (file.size() >= 4 &&
        ((file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M'))) {
        return DigestTiff(path, line);
    }
    line = "neither PNG nor TIFF";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qz_picture_digest FILE...\n");
        return 2;
    }
    // Decoding problems are in the lines; libtiff's own words would only repeat them.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string line;
        if (!Digest(argv[i], line)) status = 1;
        std::printf("%s\n", line.c_str());
    }
    return status;
}
