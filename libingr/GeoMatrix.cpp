#include "GeoMatrix.h"

#include "Orientation.h"

namespace qz::library {

void MatrixFromGeotransform(const double (&t)[6], std::uint8_t orientation, double (&m)[16]) {
    for (double& value : m) value = 0;
    // u and v of a stored pixel are +-(stored column) and +-(stored line), or the other way
    // round when lines are columns of the upright picture.
    const Placement placement = PlacementOf(orientation);
    if (!placement.turned) {
        const double u = placement.samplesReversed ? -1 : 1;  // u per stored column
        const double v = placement.linesReversed ? 1 : -1;    // v per stored line
        m[0] = t[1] * u;
        m[1] = t[2] * v;
        m[4] = t[4] * u;
        m[5] = t[5] * v;
    } else {
        const double u = placement.linesReversed ? -1 : 1;    // u per stored line
        const double v = placement.samplesReversed ? 1 : -1;  // v per stored column
        m[0] = t[2] * u;
        m[1] = t[1] * v;
        m[4] = t[5] * u;
        m[5] = t[4] * v;
    }
    // The centre of the first stored pixel.
    m[3] = t[0] + t[1] / 2 + t[2] / 2;
    m[7] = t[3] + t[4] / 2 + t[5] / 2;
    m[15] = 1;
}

}  // namespace qz::library
