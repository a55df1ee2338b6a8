// The output writers compiled into this build of the tool. BMP needs no library and is
// always there; PNG and TIFF are there when the build found libpng and libtiff.
#ifndef INGR_CONVERT_FORMAT_WRITERS_H
#define INGR_CONVERT_FORMAT_WRITERS_H

#include <cstdint>
#include <span>
#include <string>

#include "DibImage.h"
#include "OutputFormat.h"
#include "OutputSink.h"

namespace ingrconvert {

struct FormatWriter {
    OutputFormat format;
    // Writes the whole output file, made of the block and the picture it shows, into the
    // sink; false, with `error` set, on failure.
    bool (*write)(std::span<const std::uint8_t> block, const DibImage& image, Resolution resolution,
                  OutputSink& sink, std::string& error);
};

// In order of preference: the first is the format used when none is asked for.
std::span<const FormatWriter> BuiltInWriters();

}  // namespace ingrconvert

#endif
