// The output formats, how they are named on the command line and in file names, and which
// of them this build writes (FormatWriters.h writes them).
#ifndef INGR_CONVERT_OUTPUT_FORMAT_H
#define INGR_CONVERT_OUTPUT_FORMAT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace ingrconvert {

// ingr: an Intergraph raster file, written by the library from any input the tool reads.
enum class OutputFormat { bmp, png, tiff, ingr };

// "bmp", "png", "tiff" or "tif", "ingr", "cit" or "cot", in any case.
std::optional<OutputFormat> FormatFromName(const std::string& name);
// From the extension of an output file name (.bmp, .png, .tif, .tiff, .cit, .cot).
std::optional<OutputFormat> FormatFromPath(const std::filesystem::path& path);
// The extension given to outputs named after their input: ".bmp", ".png", ".tif", ".cot".
const char* FormatExtension(OutputFormat format);
// "bmp", "png", "tiff", "ingr".
const char* FormatName(OutputFormat format);

// Every format is known by name, but PNG and TIFF are written only by builds that have
// libpng and libtiff (Intergraph files by every build). A format this build does not write
// is a usage error.
bool FormatIsWritten(OutputFormat format);
// What is written when no format is asked for: PNG where the build writes it.
OutputFormat DefaultFormat();
// The formats this build writes, for messages: "png, tiff or bmp" ("PNG, TIFF or BMP"), or
// "bmp".
enum class LetterCase { small, capitals };
std::string WrittenFormatList(LetterCase letters = LetterCase::small);

}  // namespace ingrconvert

#endif
