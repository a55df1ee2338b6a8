// ingr_get_geotransform: the transformation matrix as an affine map of the pixels a read
// delivers. The matrix maps stored (column, row) to the map: X = m0 col + m1 row + m3,
// Y = m4 col + m5 row + m7, taken as it stands: a positive m5 puts later lines at larger Y.
// Whether it refers to pixel corners or centres is not stored; corners are taken, so that
// (m3, m7) is the outer corner of the first stored pixel.
#include "ImageHandle.h"
#include "Orientation.h"
#include "ingr/ingr.h"

namespace {

// A stored coordinate as an affine function of the delivered corner coordinates (u, v).
struct Affine {
    double perU = 0, perV = 0, constant = 0;
};

}  // namespace

extern "C" {

int ingr_get_geotransform(const ingr_image* image, unsigned flags, double transform[6]) {
    if (image == nullptr || transform == nullptr || !image->info.matrixSet) return 0;
    const double* m = image->info.matrix;
    const double width = image->info.header.pixelsPerLine;
    const double lines = image->info.header.numberOfLines;

    qz::library::Placement placement;
    if ((flags & INGR_READ_UPRIGHT) != 0) {
        placement = qz::library::PlacementOf(image->info.header.scanlineOrientation);
    }
    // Stored column c and stored line r at the delivered corner (u, v): a reversed axis
    // counts back from the far edge.
    Affine column;
    Affine line;
    if (placement.turned) {
        line = placement.linesReversed ? Affine{-1, 0, lines} : Affine{1, 0, 0};
        column = placement.samplesReversed ? Affine{0, -1, width} : Affine{0, 1, 0};
    } else {
        column = placement.samplesReversed ? Affine{-1, 0, width} : Affine{1, 0, 0};
        line = placement.linesReversed ? Affine{0, -1, lines} : Affine{0, 1, 0};
    }
    transform[0] = m[0] * column.constant + m[1] * line.constant + m[3];
    transform[1] = m[0] * column.perU + m[1] * line.perU;
    transform[2] = m[0] * column.perV + m[1] * line.perV;
    transform[3] = m[4] * column.constant + m[5] * line.constant + m[7];
    transform[4] = m[4] * column.perU + m[5] * line.perU;
    transform[5] = m[4] * column.perV + m[5] * line.perV;
    return 1;
}

}  // extern "C"
