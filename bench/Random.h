// A small deterministic pseudo-random generator (SplitMix64), so that every run of the
// benchmarks generates exactly the same images from the same seeds on every machine.
#ifndef QZ_BENCH_RANDOM_H
#define QZ_BENCH_RANDOM_H

#include <cstdint>

namespace qzbench {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A value from `low` to `high`, both included.
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
        return static_cast<std::int32_t>(low + static_cast<std::int64_t>(Next() % span));
    }
    // True with probability `permille` / 1000.
    bool Chance(std::uint32_t permille) { return Next() % 1000 < permille; }

private:
    std::uint64_t state_;
};

// A hash of a position, for images whose lines are generated again when they are checked.
inline std::uint32_t HashPosition(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
    std::uint64_t z = (static_cast<std::uint64_t>(y) << 32 | x) ^ (0x9E3779B97F4A7C15ULL * salt);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

}  // namespace qzbench

#endif
