/*
 * Puts an orientation code into words, from a fixed table.
 */
#include "Orientation.h"

namespace qz::library {

const char* OrientationText(std::uint8_t orientation) {
    // Indexed by the code, so the order matters: 4 makes lines rows, 2 starts at the bottom, 1 at
    // the right. Code 5 is rows from the top, right to left.
    static const char* const texts[] = {
        "lines are columns: first at the left, top to bottom",
        "lines are columns: first at the right, top to bottom",
        "lines are columns: first at the left, bottom to top",
        "lines are columns: first at the right, bottom to top",
        "first line at the top, left to right",
        "first line at the top, right to left",
        "first line at the bottom, left to right",
        "first line at the bottom, right to left",
    };
    if (orientation > 7) return "unknown orientation: read as stored";
    return texts[orientation];
}

}  // namespace qz::library
