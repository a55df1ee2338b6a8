#include "ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace ingrconvert {

namespace {

constexpr unsigned mostThreads = 16;

}  // namespace

void ParallelFor(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), count);
    if (threads <= 1) {
        worker();
        return;
    }
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // A thread that cannot be started (memory or a process limit) leaves its share of
        // the work to the threads that did start; this one always works.
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
}

unsigned StripCodingThreads(unsigned fileJobs) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (const char* setting = std::getenv("INGR_THREADS")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(setting, &end, 10);
        if (end != setting && *end == '\0' && value > 0) {
            threads = static_cast<unsigned>(std::min<unsigned long>(value, mostThreads));
        }
    }
    threads = std::min(threads, mostThreads);
    return std::max(1u, threads / std::max(1u, fileJobs));
}

}  // namespace ingrconvert
