// The writer timed: Group 4 coding against libtiff's encoder, tiled Group 4 files on one
// thread and on all, and the working memory of writing a 60000 x 40000 scan.
#ifndef QZ_BENCH_WRITE_BENCHMARKS_H
#define QZ_BENCH_WRITE_BENCHMARKS_H

namespace qzbench {

void RegisterWriteCases();

}  // namespace qzbench

#endif
