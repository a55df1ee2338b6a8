// ingr_get_geotransform and ingr_get_georef_status: the transformation matrix as an affine
// map of the pixels a read delivers.
//
// How the format places a picture: the matrix maps a frame whose x runs to the right and
// whose y runs up in the upright picture, with its origin at the centre of the first stored
// pixel. For the upright column c and row r (row 0 at the top) of a pixel, and (c0, r0) the
// upright place of the first stored pixel, u = c - c0 and v = r0 - r, the pixel's centre lies
// at X = m0 u + m1 v + m3, Y = m4 u + m5 v + m7. A north-up file thus has a positive Y scale
// (m5), whichever way its lines are stored.
#include <cmath>

#include "ImageHandle.h"
#include "Orientation.h"
#include "ingr/ingr.h"

namespace {

// Beyond this a coordinate is no map unit any real survey uses; products with pixel counts
// stay far from overflow below it.
constexpr double largestTerm = 1e15;

// An upright coordinate as an affine function of the delivered pixel (i, j).
struct Affine {
    double constant = 0, perI = 0, perJ = 0;
};

ingr_georef_status StatusOf(const qz::RasterInfo& info) {
    if (!info.matrixSet) return INGR_GEOREF_NONE;
    const double* m = info.matrix;
    const double terms[6] = {m[0], m[1], m[3], m[4], m[5], m[7]};
    for (const double term : terms) {
        if (!std::isfinite(term)) return INGR_GEOREF_NOT_FINITE;
    }
    for (const double term : terms) {
        if (std::fabs(term) > largestTerm) return INGR_GEOREF_OUT_OF_RANGE;
    }
    // A step of length 0 along the columns or along the rows.
    if ((m[0] == 0 && m[4] == 0) || (m[1] == 0 && m[5] == 0)) return INGR_GEOREF_ZERO_SCALE;
    // The two steps (each below 1e15 long) on one line, or so nearly that the picture would
    // be a sliver: below a billionth of a right angle's area.
    const double determinant = m[0] * m[5] - m[1] * m[4];
    const double lengths = std::hypot(m[0], m[4]) * std::hypot(m[1], m[5]);
    if (!(std::fabs(determinant) > 1e-9 * lengths)) return INGR_GEOREF_SINGULAR;
    return INGR_GEOREF_OK;
}

}  // namespace

extern "C" {

ingr_georef_status ingr_get_georef_status(const ingr_image* image) {
    if (image == nullptr) return INGR_GEOREF_NONE;
    return StatusOf(image->info);
}

const char* ingr_georef_status_text(ingr_georef_status status) {
    switch (status) {
        case INGR_GEOREF_OK:
            return "the matrix places the picture on the map";
        case INGR_GEOREF_NONE:
            return "no transformation matrix (all zeros or the identity)";
        case INGR_GEOREF_NOT_FINITE:
            return "the matrix holds a value that is not a finite number";
        case INGR_GEOREF_OUT_OF_RANGE:
            return "the matrix holds a value beyond 1e15";
        case INGR_GEOREF_ZERO_SCALE:
            return "the matrix has a pixel size of 0";
        case INGR_GEOREF_SINGULAR:
            return "the matrix maps the picture onto a line";
    }
    return "unknown georeferencing status";
}

int ingr_get_geotransform(const ingr_image* image, unsigned flags, double transform[6]) {
    if (image == nullptr || transform == nullptr || StatusOf(image->info) != INGR_GEOREF_OK) {
        return 0;
    }
    const double* m = image->info.matrix;
    const double width = image->info.header.pixelsPerLine;
    const double lines = image->info.header.numberOfLines;
    const qz::library::Placement placement =
        qz::library::PlacementOf(image->info.header.scanlineOrientation);

    // Upright column and row of the stored sample s of stored line l.
    const auto uprightOf = [&](double s, double l, double& c, double& r) {
        const double slot = placement.samplesReversed ? width - 1 - s : s;
        const double line = placement.linesReversed ? lines - 1 - l : l;
        c = placement.turned ? line : slot;
        r = placement.turned ? slot : line;
    };
    double c0 = 0;
    double r0 = 0;
    uprightOf(0, 0, c0, r0);

    Affine column;
    Affine row;
    if ((flags & INGR_READ_UPRIGHT) != 0) {
        column = {0, 1, 0};
        row = {0, 0, 1};
    } else {
        // The map from stored to upright is affine: its value at (0, 0) and its steps.
        double c = 0, r = 0, cI = 0, rI = 0, cJ = 0, rJ = 0;
        uprightOf(0, 0, c, r);
        uprightOf(1, 0, cI, rI);
        uprightOf(0, 1, cJ, rJ);
        column = {c, cI - c, cJ - c};
        row = {r, rI - r, rJ - r};
    }
    // u = c - c0, v = r0 - r at the centre of the delivered pixel (i, j).
    const Affine u{column.constant - c0, column.perI, column.perJ};
    const Affine v{r0 - row.constant, -row.perI, -row.perJ};
    const auto mapped = [&](double mu, double mv, double shift, double* out) {
        const double perI = mu * u.perI + mv * v.perI;
        const double perJ = mu * u.perJ + mv * v.perJ;
        const double centre = mu * u.constant + mv * v.constant + shift;
        // GDAL's transform is of pixel corners: pixel (i, j) has its centre at (i + 0.5, j + 0.5).
        out[0] = centre - (perI + perJ) / 2;
        out[1] = perI;
        out[2] = perJ;
    };
    mapped(m[0], m[1], m[3], transform);
    mapped(m[4], m[5], m[7], transform + 3);
    return 1;
}

}  // extern "C"
