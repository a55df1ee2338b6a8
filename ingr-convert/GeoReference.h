// Where the pixels of an output lie on the map, as the reader library maps the file's
// transformation matrix onto the rows it delivers (ingr_get_geotransform, at pixel corners,
// upright or as stored), and the world file written from it.
#ifndef INGR_CONVERT_GEO_REFERENCE_H
#define INGR_CONVERT_GEO_REFERENCE_H

#include <cstdint>
#include <optional>
#include <string>

#include "LibraryImage.h"
#include "PictureLayout.h"

namespace ingrconvert {

// X = a col + b row + c, Y = d col + e row + f, at the outer corners of the output's pixels.
struct PixelToMap {
    double a = 1, b = 0, c = 0;
    double d = 0, e = -1, f = 0;
    bool Rotated() const { return b != 0 || d != 0; }
};

// Nothing when the file holds no matrix, or one that cannot map.
std::optional<PixelToMap> MapOfOutput(const LibraryImage& image, const PictureLayout& layout);

// The six lines of a world file: the pixel size and turn terms, then the centre of the
// top-left pixel.
std::string WorldFileText(const PixelToMap& map);

// The world file's name beside an image: "scan.tif" gives "scan.tfw", "scan.png" "scan.pgw".
std::string WorldFileExtension(const std::string& imageExtension);

}  // namespace ingrconvert

#endif
