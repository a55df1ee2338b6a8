// The rotation benchmarks: quarter turns of large packed bitmaps, each timed against a plain
// copy of the same block in the same run.
#ifndef QZ_BENCH_ROTATION_BENCHMARKS_H
#define QZ_BENCH_ROTATION_BENCHMARKS_H

namespace qzbench {

// Registers the cases and their goals with the benchmark library and the summary table.
void RegisterRotationCases();

}  // namespace qzbench

#endif
