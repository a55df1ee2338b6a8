// Outputs read back as they are stored, for the tests of what the library's path writes:
// a TIFF's fields and sample bytes through libtiff, a PNG's header, palette and rows
// through libpng (16-bit samples turned into this machine's order), a BMP's rows, and the GeoTIFF tags
// and keys through libgeotiff.
#ifndef QZ_TESTS_CONVERTER_RAW_OUTPUTS_H
#define QZ_TESTS_CONVERTER_RAW_OUTPUTS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReadHelpers.h"

namespace qztest {

struct RawPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    int sampleFormat = 0;                // TIFF only
    int photometric = -1;                // TIFF only
    int compression = 0;                 // TIFF only
    int colourType = -1;                 // PNG only
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    Bytes rows;                          // top row first, rows packed
    std::string error;
};

RawPicture ReadRawTiff(const std::filesystem::path& path);
RawPicture ReadRawPng(const std::filesystem::path& path);
// An uncompressed BMP, read by hand: its palette, and its rows top first, 24-bit pixels as
// red, green, blue.
RawPicture ReadRawBmp(const std::filesystem::path& path);

struct GeoTags {
    std::vector<double> pixelScale;
    std::vector<double> tiepoint;
    std::vector<double> transformation;
    int rasterType = 0;
    int modelType = 0;
    int projectedCode = 0;
    int geographicCode = 0;
};
GeoTags ReadGeoTags(const std::filesystem::path& path);

}  // namespace qztest

#endif
