// The peak of heap memory held while a read runs. The benchmark program replaces the C
// allocation functions with thin wrappers around glibc's own that count the usable size of
// every block live in the process; the module's bitmap (its global memory library takes it
// from calloc) and every working buffer of the decoders come from them. Stack memory (the
// file stream's buffer, decoder objects on the stack) is not counted.
#ifndef QZ_BENCH_HEAP_PEAK_H
#define QZ_BENCH_HEAP_PEAK_H

#include <cstddef>

namespace qzbench {

// False in builds without the counting wrappers (sanitizer builds, which bring their own).
bool HeapCountingAvailable();
// Starts a measurement: the peak is set to what is live now.
void ResetHeapPeak();
std::size_t HeapLiveBytes();
std::size_t HeapPeakBytes();

}  // namespace qzbench

#endif
