// Builds that keep the system's operator new: no watch can count its calls.
#include "GlobalHeapWatch.h"

namespace ingrtest {

GlobalHeapWatch::GlobalHeapWatch() = default;
GlobalHeapWatch::~GlobalHeapWatch() = default;

long GlobalHeapWatch::Calls() const {
    return 0;
}

bool GlobalHeapWatch::Available() {
    return false;
}

}  // namespace ingrtest
