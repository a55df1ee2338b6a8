// The generated pictures that the benchmarks read: a scanned engineering drawing and a dense
// text page (two-colour), a grey photograph-like image and a colour map. Each is the same on
// every run; the grey and colour images are made line by line so that neither the files nor
// their checks need the whole image in memory.
#ifndef QZ_BENCH_TEST_PICTURES_H
#define QZ_BENCH_TEST_PICTURES_H

#include <cstdint>

#include "BilevelImage.h"

namespace qzbench {

// A drawing as a scanner delivers it: a frame and title block, walls and outlines, thin
// dimension lines, slanted lines, circles, hatched areas, labels and notes in small text,
// and scanning dots.
BilevelImage MakeScannedDrawing(std::int32_t width, std::int32_t height, std::uint64_t seed);

// A page of small print, as scanned at a high resolution: line after line of word-shaped
// glyph groups, with a few dots.
BilevelImage MakeTextPage(std::int32_t width, std::int32_t height, std::uint64_t seed);

// Line y of a grey image: smooth shading with grain.
void MakeGreyLine(std::uint32_t y, std::uint32_t width, std::uint8_t* grey);

// Line y of a colour map, as three planes: areas of flat colour (runs) between areas of
// fine texture (literal bytes), about two thirds flat.
void MakeColourLine(std::uint32_t y, std::uint32_t width, std::uint8_t* red, std::uint8_t* green,
                    std::uint8_t* blue);

}  // namespace qzbench

#endif
