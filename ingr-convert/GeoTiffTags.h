// The GeoTIFF tags the tool writes and reads, through libtiff alone: ModelPixelScale (33550),
// ModelTiepoint (33922), ModelTransformation (34264) and the GeoKeyDirectory (34735), a
// list of 16-bit values: a header (directory version 1, key revision 1.0, the number of
// keys), then four values a key (its id, 0 for a value held in the entry itself, a count
// of 1, the value), in the order of the ids. The keys written are GTModelType (1024),
// GTRasterType (1025: 1 for PixelIsArea, 2 for PixelIsPoint), and GeographicType (2048) or
// ProjectedCSType (3072), whose values are EPSG codes. The tags are made known to libtiff
// by a tag extender, which also lets it read GeoDoubleParams (34736) and GeoAsciiParams
// (34737) as what they are. The tool then loads no GeoTIFF library, and its start stays as
// quick as libtiff's own tools'.
#ifndef INGR_CONVERT_GEO_TIFF_TAGS_H
#define INGR_CONVERT_GEO_TIFF_TAGS_H

#include <tiffio.h>

#include <cstdint>
#include <optional>

#include "GeoReference.h"

namespace ingrconvert {

constexpr ttag_t tagModelPixelScale = 33550;
constexpr ttag_t tagModelTiepoint = 33922;
constexpr ttag_t tagModelTransformation = 34264;
constexpr ttag_t tagGeoKeyDirectory = 34735;

constexpr std::uint16_t rasterPixelIsArea = 1;
constexpr std::uint16_t rasterPixelIsPoint = 2;

// Makes the tags known to libtiff, once per process; done as the program starts (before
// any thread), and harmless to call again.
void RegisterGeoTiffTags();

// The placement of `map` (ModelPixelScale and ModelTiepoint for a picture that is not
// turned on the map, ModelTransformation otherwise) and the keys: PixelIsArea, and with
// `epsg` the model type and the coordinate system.
void WriteGeoTiffTags(TIFF* tiff, const PixelToMap& map, std::optional<std::uint32_t> epsg);

// The GTRasterType key of an open TIFF; nothing when it has no key directory or no such key
// held in its entry.
std::optional<std::uint16_t> ReadRasterType(TIFF* tiff);

}  // namespace ingrconvert

#endif
