// Which stored lines of a file came whole from its bytes, for the mask band: learnt through
// a handle of its own, so that the mask's reads never disturb the decode of the pixels.
//
// The library fills what it cannot decode from the first line that does not come whole to
// the end of the image, or, in a tiled file, to the end of that row of tiles; so within a
// read of lines that stays inside one row of tiles, the lost lines are the last ones, and
// how many came whole (ingr_damage's lines_decoded before and after) says which.
#ifndef INGR_GDAL_INGRLOSTLINES_H
#define INGR_GDAL_INGRLOSTLINES_H

#include <cstdint>
#include <vector>

#include "IngrSource.h"
#include "ingr/ingr.h"

class IngrLostLines {
public:
    IngrLostLines(IngrImagePtr image, const ingr_info& info);

    // Whether stored line `line` (below the height) did not come whole. A line that cannot
    // be read at all counts as lost.
    bool Lost(std::uint32_t line);

private:
    void Learn(std::uint32_t line);

    enum : std::uint8_t { unknown, whole, lost };
    IngrImagePtr image_;
    ingr_info info_;
    std::vector<std::uint8_t> states_;
    std::vector<unsigned char> scratch_;
};

#endif
