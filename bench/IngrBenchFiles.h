// Writes the benchmark inputs as Intergraph raster files: a two-block header (data at byte
// 1024) built with the fixtures' file builder, then the raster data of the data type, coded
// by the fixtures' line writers, tile directory and Group 4 coder. Untiled types and
// uncompressed tiles are written line by line from their generators, so the image is never
// held whole.
#ifndef QZ_BENCH_INGR_BENCH_FILES_H
#define QZ_BENCH_INGR_BENCH_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "BilevelImage.h"
#include "BilevelCoding.h"

namespace qzbench {

// Each returns false, with `error` set, when the file cannot be written.
bool WriteType2File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                    std::string& error);
bool WriteType9File(const std::filesystem::path& path, const BilevelImage& image,
                    std::string& error);
bool WriteType27File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error);
// `group4`: the image's Group 4 data as EncodeGroup4 gives it.
bool WriteType24File(const std::filesystem::path& path, const BilevelImage& image,
                     const Bytes& group4, std::string& error, std::uint8_t orientation = 0);
// Uncompressed types 3, 4, 5, 6 (the grey picture's levels as 16- and 32-bit integers and as
// floats from 0 to 1) and 28 (the colour map, red first), lines of MakeUncompressedLine.
bool WriteUncompressedFile(const std::filesystem::path& path, std::uint16_t dataType,
                           std::uint32_t width, std::uint32_t lines, std::string& error);
// Line y of such a file: its stored bytes, which a little-endian reader also delivers
// (qztest::PixelBytes(dataType) bytes a pixel).
void MakeUncompressedLine(std::uint16_t dataType, std::uint32_t y, std::uint32_t width,
                          std::uint8_t* line);
// 8-bit run lengths (type 10, each line behind a line header, as scanners write it) and
// byte runs (type 29, no line headers) of the red plane of the colour map.
bool WriteType10File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error);
bool WriteType29File(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                     std::string& error);
// Tiled, every tile coded with Group 4 on its own (tiles of the last column are as wide as
// what is left of the image). `scanlineOrientation` goes into the header as it is.
bool WriteTiledGroup4File(const std::filesystem::path& path, const BilevelImage& image,
                          std::uint32_t tileSize, std::uint8_t scanlineOrientation,
                          std::string& error);
// Tiled, every tile uncompressed (tile data type 2) with `tileSize` lines of the grey picture
// of WriteType2File, the lines below the image 0; tiles of the last column are as wide as
// what is left of the image. The tile data follows the directory, tile by tile, row by row.
bool WriteTiledGreyFile(const std::filesystem::path& path, std::uint32_t width, std::uint32_t lines,
                        std::uint32_t tileSize, std::string& error);

}  // namespace qzbench

#endif
