// ingr-convert over a folder of 2000 small files of mixed data types: --info, --check and
// conversions to TIFF, on one thread and on every core.
#ifndef QZ_BENCH_BATCH_BENCHMARKS_H
#define QZ_BENCH_BATCH_BENCHMARKS_H

namespace qzbench {

void RegisterBatchCases();

}  // namespace qzbench

#endif
