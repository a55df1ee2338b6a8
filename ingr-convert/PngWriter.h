// PNG output through libpng. A 1-bit image whose two palette entries are black and white
// becomes a 1-bit grey PNG, any other 1-bit image a 2-entry palette PNG; an 8-bit image
// whose palette holds only greys (the grey ramp, the black and white run-length palette)
// becomes an 8-bit grey PNG of those grey levels, any other a palette PNG; a 24-bit image
// becomes RGB. The resolution goes into pHYs as pixels per metre. Lines that PNG stores as
// the block holds them (palette indices, bilevel bits of the right sense, grey levels of a
// plain grey ramp) are handed to libpng where they lie.
#ifndef INGR_CONVERT_PNG_WRITER_H
#define INGR_CONVERT_PNG_WRITER_H

#include <cstdint>
#include <string>

#include "DibImage.h"
#include "OutputFormat.h"
#include "OutputSink.h"

namespace ingrconvert {

// The PNG file, written into `sink` as libpng makes it. False, with `error` set, on failure.
bool WritePng(const DibImage& image, Resolution resolution, OutputSink& sink, std::string& error);

// Dots per inch to whole pixels per metre, rounded to the nearest.
std::uint32_t PixelsPerMetre(std::int32_t dotsPerInch);

}  // namespace ingrconvert

#endif
