/*
 * Turns pictures of three kinds into one form, so that ComparePictures can hold any of them
 * against another pixel by pixel. The PNG and TIFF decoders report failure through the error field
 * instead of throwing, and ComparePictures looks at that field only in its first argument. The two
 * fact readers stand apart from this path: they pick single header values out of a file and leave
 * a fact at 0 when they do not find it.
 */
#include "DecodedImage.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace qztest {

DecodedImage PictureOfBlock(const Bytes& block) {
    DecodedImage picture;
    const DibInfo info = ParseDib(block);
    picture.width = static_cast<std::uint32_t>(info.width);
    picture.height = static_cast<std::uint32_t>(info.height);
    // The palette starts right behind the info header. Its entries are 4 bytes each, stored blue,
    // green, red, so entry 2 has its red at paletteAt + 10.
    const std::size_t paletteAt = info.size;
    auto paletteColour = [&](std::size_t index) {
        const std::size_t at = paletteAt + 4 * index;
        return (std::uint32_t{block[at + 2]} << 16) | (std::uint32_t{block[at + 1]} << 8) |
               block[at];
    };
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const Bytes line = DibImageLine(block, y);
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            switch (info.bitCount) {
                case 1:
                    // The leftmost pixel is the highest bit of a byte: x = 10 is byte 1, shifted
                    // right by 5.
                    picture.rgb.push_back(paletteColour((line[x / 8] >> (7 - x % 8)) & 1));
                    break;
                case 8:
                    picture.rgb.push_back(paletteColour(line[x]));
                    break;
                default:
                    picture.rgb.push_back((std::uint32_t{line[3 * x + 2]} << 16) |
                                          (std::uint32_t{line[3 * x + 1]} << 8) | line[3 * x]);
            }
        }
    }
    return picture;
}

DecodedImage DecodePng(const Bytes& file) {
    DecodedImage picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        picture.error = image.message;
        return picture;
    }
    // Must follow the begin call, which fills in the file's own format, and precede
    // PNG_IMAGE_SIZE, which computes the buffer from the format set here. libpng then converts
    // every PNG to 8-bit RGB, 3 bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        picture.error = image.message;
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        picture.rgb.push_back((std::uint32_t{pixels[i]} << 16) |
                              (std::uint32_t{pixels[i + 1]} << 8) | pixels[i + 2]);
    }
    return picture;
}

DecodedImage DecodeTiff(const std::filesystem::path& path) {
    DecodedImage picture;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        picture.error = "libtiff cannot open it";
        return picture;
    }
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &picture.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &picture.height);
    // One factor is widened first, so the product is not computed in 32 bits.
    std::vector<std::uint32_t> raster(std::size_t{picture.width} * picture.height);
    // Without the orientation argument libtiff would put the bottom line first.
    if (TIFFReadRGBAImageOriented(tiff, picture.width, picture.height, raster.data(),
                                  ORIENTATION_TOPLEFT, 1) == 0) {
        picture.error = "libtiff cannot decode it";
    }
    // libtiff packs red in the lowest byte, so 0xFF332211 becomes 0x112233. The loop also runs
    // after a failed decode, so error has to be checked before the pixels mean anything.
    for (const std::uint32_t abgr : raster) {
        picture.rgb.push_back((TIFFGetR(abgr) << 16) | (TIFFGetG(abgr) << 8) | TIFFGetB(abgr));
    }
    TIFFClose(tiff);
    return picture;
}

PngFacts ReadPngFacts(const Bytes& file) {
    PngFacts facts;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
               (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
    };
    // 33 bytes are the signature (8) and a whole IHDR chunk (4 + 4 + 13 + 4), so the fixed offsets
    // below exist.
    if (file.size() < 33) return facts;
    facts.bitDepth = file[24];  // signature 8, chunk length 4, "IHDR" 4, width 4, height 4
    facts.colourType = file[25];
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = be32(at);
        // The 9 data bytes are two 32-bit densities and a unit byte, which is not read. The data
        // starts at + 8, so the chunk needs bytes up to at + 17.
        if (std::memcmp(&file[at + 4], "pHYs", 4) == 0 && length == 9 && at + 17 <= file.size()) {
            facts.xPixelsPerMetre = be32(at + 8);
            facts.yPixelsPerMetre = be32(at + 12);
        }
        // Length, type and checksum take 12 bytes beside the data: IHDR with 13 moves from 8 to
        // 33.
        at += 12 + std::size_t{length};
    }
    return facts;
}

TiffFacts ReadTiffFacts(const std::filesystem::path& path) {
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return facts;
    // libtiff writes these tags through a 16-bit pointer, so they cannot go straight into the int
    // fields.
    std::uint16_t value = 0;
    if (TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &value)) facts.bitsPerSample = value;
    if (TIFFGetField(tiff, TIFFTAG_COMPRESSION, &value)) facts.compression = value;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &value)) facts.photometric = value;
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &value)) facts.resolutionUnit = value;
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &facts.xResolution);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &facts.yResolution);
    TIFFClose(tiff);
    return facts;
}

std::string ComparePictures(const DecodedImage& have, const DecodedImage& want) {
    if (!have.error.empty()) return "cannot decode: " + have.error;
    if (have.width != want.width || have.height != want.height) {
        return "have " + std::to_string(have.width) + " x " + std::to_string(have.height) +
               ", want " + std::to_string(want.width) + " x " + std::to_string(want.height);
    }
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < want.rgb.size(); ++i) {
        // The count goes up only for a differing pixel, and its old value 0 marks the first one.
        if (have.rgb[i] != want.rgb[i] && differing++ == 0) first = i;
    }
    if (differing == 0) return {};
    char text[160];
    // A pixel index splits into column and line: in a picture 13 wide, index 29 is (3, 2).
    std::snprintf(
        text, sizeof text, "have %zu different pixels, the first at (%zu, %zu): 0x%06X for 0x%06X",
        differing, first % want.width, first / want.width, have.rgb[first], want.rgb[first]);
    return text;
}

}  // namespace qztest
