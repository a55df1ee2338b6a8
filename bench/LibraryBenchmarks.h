// The reader library's read benchmarks: against the module for the module's types, against
// a plain read and copy or a goal speed for the types only the library reads.
#ifndef QZ_BENCH_LIBRARY_BENCHMARKS_H
#define QZ_BENCH_LIBRARY_BENCHMARKS_H

namespace qzbench {

void RegisterLibraryCases();

}  // namespace qzbench

#endif
