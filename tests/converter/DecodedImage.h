// Pictures as plain RGB pixels, top line first, from three independent sources: the
// module's bitmap block (read here from its header and palette), a PNG decoded by libpng
// and a TIFF decoded by libtiff, with the facts of each file that the tests check.
#ifndef QZ_TESTS_CONVERTER_DECODED_IMAGE_H
#define QZ_TESTS_CONVERTER_DECODED_IMAGE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReadHelpers.h"

namespace qztest {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB per pixel, row by row from the top
    std::string error;               // set when the file could not be decoded
};

DecodedImage PictureOfBlock(const Bytes& block);
DecodedImage DecodePng(const Bytes& file);
DecodedImage DecodeTiff(const std::filesystem::path& path);

struct PngFacts {
    int bitDepth = 0;
    int colourType = 0;
    std::uint32_t xPixelsPerMetre = 0;  // 0 when there is no pHYs chunk
    std::uint32_t yPixelsPerMetre = 0;
};
PngFacts ReadPngFacts(const Bytes& file);

struct TiffFacts {
    int bitsPerSample = 0;
    int compression = 0;
    int photometric = 0;
    float xResolution = 0;
    float yResolution = 0;
    int resolutionUnit = 0;
};
TiffFacts ReadTiffFacts(const std::filesystem::path& path);

// "have 12 different pixels, the first at (3, 4): 0x000000 for 0xFFFFFF"; empty when equal.
std::string ComparePictures(const DecodedImage& have, const DecodedImage& want);

}  // namespace qztest

#endif
