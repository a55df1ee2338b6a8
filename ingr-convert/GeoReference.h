// Where the pixels of an output lie on the map, from the file's transformation matrix.
//
// The matrix is taken to map pixel corners: (column, row) = (0, 0) is the outer corner of
// the first pixel, and its translation (m3, m7) is that corner on the map (written as
// PixelIsArea). Its Y axis runs up the picture while rows run down it, so that a positive
// m5 is a north-up picture whose top edge lies at m7: for the upright picture
//     X = m0 col - m1 row + m3,   Y = m4 col - m5 row + m7.
// The file format does not say corner or centre; corners with this sign give the origin and
// pixel size that the georeferenced sample files are known to have (origin (440690, 3751290),
// 60-unit pixels, north up).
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

// Nothing when the file holds no matrix, or when the output's rows are turned from the
// upright picture's (stored order of a turned orientation), for which no mapping is made.
std::optional<PixelToMap> MapOfOutput(const ingr_info& info, const PictureLayout& layout);

// The six lines of a world file: the pixel size and turn terms, then the centre of the
// top-left pixel.
std::string WorldFileText(const PixelToMap& map);

// The world file's name beside an image: "scan.tif" gives "scan.tfw", "scan.png" "scan.pgw".
std::string WorldFileExtension(const std::string& imageExtension);

}  // namespace ingrconvert

#endif
