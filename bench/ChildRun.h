// Runs a program as a child process under GNU time: how long it took and its peak resident
// memory.
#ifndef QZ_BENCH_CHILD_RUN_H
#define QZ_BENCH_CHILD_RUN_H

#include <string>
#include <vector>

namespace qzbench {

struct ChildRun {
    double seconds = -1;  // negative when it could not start or did not exit with 0
    double peakResidentMiB = 0;
};

// Runs `program` (found on PATH when it has no slash) with its output discarded, and waits
// for it. A child started from this large process inherits its memory high-water mark on
// Linux, so the program runs under GNU time, whose own small child's peak is the program's.
// `damagedAccepted`: exit status 1 (a damaged input converted as far as its data goes) counts
// as a run too.
ChildRun RunChild(const std::vector<std::string>& program, bool damagedAccepted = false);

}  // namespace qzbench

#endif
