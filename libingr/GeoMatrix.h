// The transformation matrix of a written file from where its stored pixels lie on the map:
// the format's convention, by which files read back in place, takes the translation (m3,
// m7) as the centre of the first stored pixel and maps a frame whose x runs to the right
// and y up the upright picture: for a pixel at upright column c and row r (row 0 at the
// top), with (c0, r0) the upright place of the first stored pixel, u = c - c0 and
// v = r0 - r, its centre lies at X = m0 u + m1 v + m3, Y = m4 u + m5 v + m7.
#ifndef INGR_LIBRARY_GEO_MATRIX_H
#define INGR_LIBRARY_GEO_MATRIX_H

#include <cstdint>

namespace qz::library {

// `geotransform` maps stored (column, row) at pixel corners: X = t0 + t1 col + t2 row,
// Y = t3 + t4 col + t5 row. Fills the 16 doubles of `matrix`, row-major.
void MatrixFromGeotransform(const double (&geotransform)[6], std::uint8_t orientation,
                            double (&matrix)[16]);

}  // namespace qz::library

#endif
