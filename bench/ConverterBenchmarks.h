// ingr-convert against libtiff's tiffcp on a large Group 4 scan: time and peak memory.
#ifndef QZ_BENCH_CONVERTER_BENCHMARKS_H
#define QZ_BENCH_CONVERTER_BENCHMARKS_H

namespace qzbench {

void RegisterConverterCases();

}  // namespace qzbench

#endif
