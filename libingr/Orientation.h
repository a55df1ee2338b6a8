// Where a stored line goes in the upright picture. The scan-line orientation byte is read
// as bits: 4 = lines are horizontal (0 to 3 store columns), 1 = the origin is on the right,
// 2 = the origin is at the bottom. Only 4 and 6 are confirmed by real files; the other
// values follow the bits. A value above 7 is read as stored.
#ifndef INGR_LIBRARY_ORIENTATION_H
#define INGR_LIBRARY_ORIENTATION_H

#include <cstdint>

namespace qz::library {

struct Placement {
    bool turned = false;           // stored lines are columns of the upright picture
    bool linesReversed = false;    // the first stored line is the last row (column)
    bool samplesReversed = false;  // a line's first sample is its last column (row)
};

inline Placement PlacementOf(std::uint8_t orientation) {
    if (orientation > 7) return {};
    const bool originRight = (orientation & 1u) != 0;
    const bool originBottom = (orientation & 2u) != 0;
    if ((orientation & 4u) != 0) return {false, originBottom, originRight};
    return {true, originRight, originBottom};
}

inline bool IsStoredOrder(const Placement& placement) {
    return !placement.turned && !placement.linesReversed && !placement.samplesReversed;
}

// The orientation in words, never null.
const char* OrientationText(std::uint8_t orientation);

}  // namespace qz::library

#endif
