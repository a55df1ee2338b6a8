// Runs work(0) ... work(count - 1) on up to `jobs` threads; each index is taken by exactly
// one thread, in increasing order of start. Returns when all have finished. `work` must
// not throw.
#ifndef INGR_CONVERT_PARALLEL_FOR_H
#define INGR_CONVERT_PARALLEL_FOR_H

#include <cstddef>
#include <functional>

namespace ingrconvert {

void ParallelFor(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

// Threads to code one output's parts on (TIFF strips): INGR_THREADS when it holds a positive
// number, otherwise the processor's threads, at most 16; shared out among `fileJobs` files
// converted at once, at least one each.
unsigned StripCodingThreads(unsigned fileJobs);

}  // namespace ingrconvert

#endif
