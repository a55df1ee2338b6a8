// The output writers, one per format, each over any RowSource: BMP needs no library and is
// always there; PNG and TIFF are there when the build found libpng and libtiff.
// (Intergraph files are written by the library's writer, IngrOutput.h.)
#ifndef INGR_CONVERT_FORMAT_WRITERS_H
#define INGR_CONVERT_FORMAT_WRITERS_H

#include <span>
#include <string>

#include "OutputFormat.h"
#include "OutputSink.h"
#include "RowSource.h"

namespace ingrconvert {

// Each writes the whole output file into `sink`; false, with `error` set, when a read, the
// encoder or the sink fails.
using WriteFunction = bool (*)(RowSource& source, const OutputSettings& settings, OutputSink& sink,
                               std::string& error);

struct FormatWriter {
    OutputFormat format;
    WriteFunction write;
};

// In order of preference: the first is the format used when none is asked for.
std::span<const FormatWriter> BuiltInWriters();

// Empty when `format` stores pictures of this layout; otherwise why not, in a sentence.
std::string WhyFormatCannotHold(OutputFormat format, const PictureLayout& layout);

// The picture of `source` in `format`. Fails for a format this build does not write or one
// that cannot hold the picture.
bool WritePicture(OutputFormat format, RowSource& source, const OutputSettings& settings,
                  OutputSink& sink, std::string& error);

bool WriteBmp(RowSource& source, const OutputSettings& settings, OutputSink& sink,
              std::string& error);
#if QZ_CONVERTER_HAS_PNG
bool WritePng(RowSource& source, const OutputSettings& settings, OutputSink& sink,
              std::string& error);
#endif
#if QZ_CONVERTER_HAS_TIFF
bool WriteTiff(RowSource& source, const OutputSettings& settings, OutputSink& sink,
               std::string& error);
#endif

}  // namespace ingrconvert

#endif
