// Converting one input through the reader library: the picture (upright unless asked for as
// stored) written in the chosen format, its world file beside it when asked for, and what
// the reads found damaged. A damaged file still gives its output: what the file holds, the
// rest white (0 for samples that are not a picture: 16-bit, 32-bit, float).
#ifndef INGR_CONVERT_LIBRARY_CONVERSION_H
#define INGR_CONVERT_LIBRARY_CONVERSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "OutputFormat.h"
#include "ingr/ingr.h"

namespace ingrconvert {

struct LibrarySettings {
    bool asStored = false;
    bool worldFile = false;
    std::optional<std::uint32_t> epsg;
    bool replaceExisting = false;
    unsigned codingThreads = 1;  // of one output's strips (TIFF)
    ingr_limits limits{};  // 0: the library's own
    // Intergraph outputs: the data type (nothing: the one that fits the input) and the tile
    // size (0: untiled).
    std::optional<std::uint32_t> ingrType;
    std::uint32_t tileSize = 0;
    // JPEG tiles: the quality (0: the library's default).
    std::uint32_t jpegQuality = 0;
};

struct LibraryOutcome {
    std::string error;               // not converted, and why; empty when converted
    std::string damage;              // converted, but damaged: how
    std::string rest = "white";      // what the part it lost shows: "white" or "0"
    std::vector<std::string> notes;  // what was asked for and not done, and why
};

LibraryOutcome ConvertWithLibrary(const ConversionTask& task, OutputFormat format,
                                  const LibrarySettings& settings);

}  // namespace ingrconvert

#endif
