// JPEG-tiled colour (tile type 31) read by the reader library, against libjpeg-turbo
// decoding the same tiles as standalone JPEG streams one after another.
#ifndef QZ_BENCH_JPEG_BENCHMARKS_H
#define QZ_BENCH_JPEG_BENCHMARKS_H

namespace qzbench {

void RegisterJpegCases();

}  // namespace qzbench

#endif
