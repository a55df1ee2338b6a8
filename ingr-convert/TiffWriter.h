// TIFF output through libtiff. 1-bit images are compressed with CCITT Group 4: a
// white/black palette (the module's bilevel bitmaps) is stored as WhiteIsZero with the
// bits as they are, black/white as BlackIsZero, any other pair of colours as a 2-entry
// palette. 8-bit images with a palette of greys become 8-bit grey, others a palette image,
// 24-bit images RGB; these are Deflate compressed. XResolution, YResolution and
// ResolutionUnit (inch) carry the resolution. Lines that TIFF stores as the block holds
// them are handed to libtiff where they lie.
#ifndef INGR_CONVERT_TIFF_WRITER_H
#define INGR_CONVERT_TIFF_WRITER_H

#include <string>

#include "DibImage.h"
#include "OutputFormat.h"
#include "OutputSink.h"

namespace ingrconvert {

// The TIFF file, written into `sink` as libtiff makes it. False, with `error` set, on
// failure.
bool WriteTiff(const DibImage& image, Resolution resolution, OutputSink& sink, std::string& error);

}  // namespace ingrconvert

#endif
