// Intergraph outputs: a picture source (an Intergraph file, a TIFF or a PNG) written by the
// library's writer into the output file, the data type chosen by --type or by the picture
// (24 for bilevel, 2 for grey or paletted with its table, 28 for colour, 3, 4, 5 and 6 for
// 16-bit, 32-bit and float samples), tiled with --tiled; JPEG tiles (30 grey, 31 colour)
// at the --quality asked for.
#ifndef INGR_CONVERT_INGR_OUTPUT_H
#define INGR_CONVERT_INGR_OUTPUT_H

#include <cstdint>
#include <optional>
#include <string>

#include "LibraryConversion.h"
#include "PictureSource.h"

namespace ingrconvert {

// The data type for `kind`: `asked` when it holds such pictures, the usual one when nothing
// is asked. Nothing, with `error` set, when the type asked for holds other pictures.
std::optional<std::uint32_t> IngrTypeFor(SourceKind kind, std::optional<std::uint32_t> asked,
                                         std::string& error);

LibraryOutcome ConvertToIngr(const ConversionTask& task, const LibrarySettings& settings);

}  // namespace ingrconvert

#endif
