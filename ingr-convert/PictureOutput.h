// Writing a picture that the library reads into an output file: PNG, TIFF (a GeoTIFF when
// the file is georeferenced) or BMP, a band of rows at a time, never the whole image.
#ifndef INGR_CONVERT_PICTURE_OUTPUT_H
#define INGR_CONVERT_PICTURE_OUTPUT_H

#include <cstdint>
#include <optional>
#include <string>

#include "GeoReference.h"
#include "LibraryImage.h"
#include "OutputFormat.h"
#include "OutputSink.h"
#include "PictureLayout.h"

namespace ingrconvert {

struct PictureExtras {
    double dpi = 0;                     // 0: none
    std::optional<PixelToMap> map;      // TIFF: GeoTIFF tags
    std::optional<std::uint32_t> epsg;  // with `map`: the coordinate system's code
    unsigned codingThreads = 1;         // TIFF: threads that code the strips
};

// Empty when `format` stores pictures of this layout; otherwise why not, in a sentence.
std::string WhyFormatCannotHold(OutputFormat format, const PictureLayout& layout);

// Writes the whole output into `sink`. False, with `error` set, when a read, the encoder or
// the sink fails.
bool WritePicture(OutputFormat format, const LibraryImage& image, const PictureLayout& layout,
                  const PictureExtras& extras, OutputSink& sink, std::string& error);

#if QZ_CONVERTER_HAS_PNG
bool WritePicturePng(const LibraryImage& image, const PictureLayout& layout,
                     const PictureExtras& extras, OutputSink& sink, std::string& error);
#endif
#if QZ_CONVERTER_HAS_TIFF
bool WritePictureTiff(const LibraryImage& image, const PictureLayout& layout,
                      const PictureExtras& extras, OutputSink& sink, std::string& error);
#endif
bool WritePictureBmp(const LibraryImage& image, const PictureLayout& layout,
                     const PictureExtras& extras, OutputSink& sink, std::string& error);

}  // namespace ingrconvert

#endif
