#include "core/platform/WorkerThreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace qz {

namespace {

// A positive decimal number, digits only; 0 for anything else.
unsigned ParseThreadCount(const char* text) {
    unsigned value = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c < '0' || *c > '9') return 0;
        // Large counts mean "as many as allowed": no digit may wrap the value.
        value = std::min(value * 10 + static_cast<unsigned>(*c - '0'), maxWorkerThreads + 1);
    }
    return value;
}

}  // namespace

unsigned WorkerThreadsWanted() {
    const char* setting = std::getenv("INGR_THREADS");
    unsigned wanted = setting != nullptr ? ParseThreadCount(setting) : 0;
    if (wanted == 0) wanted = std::thread::hardware_concurrency();  // 0 when unknown
    if (wanted == 0) wanted = 1;
    return std::min(wanted, maxWorkerThreads);
}

}  // namespace qz
