// libpng writing into an OutputSink: its write callback, its errors kept as text for the
// message, its warnings dropped.
#ifndef INGR_CONVERT_PNG_SINK_H
#define INGR_CONVERT_PNG_SINK_H

#include <png.h>

#include "OutputSink.h"

namespace ingrconvert {

struct PngOutput {
    OutputSink* sink = nullptr;
    char error[256] = {};  // libpng's reason, once it has failed
};

// A write structure and its info structure whose bytes go to `output.sink` and whose errors
// land in `output.error` (libpng then jumps to its png_jmpbuf). False, with nothing left to
// free, when libpng has no memory for them.
bool CreatePngWriter(PngOutput& output, png_structp& png, png_infop& info);

}  // namespace ingrconvert

#endif
