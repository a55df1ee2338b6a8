/*
 * Adds each sample's remainder to a running sum; masking at every step keeps the 32-bit addition
 * from overflowing, however many samples there are.
 */
#include "PeerChecksum.h"

namespace qztest {

std::uint16_t PeerChecksum(const std::vector<std::uint64_t>& samples) {
    static constexpr std::uint64_t primes[] = {7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43};
    std::uint32_t sum = 0;
    std::size_t k = 0;
    for (std::uint64_t value : samples) {
        sum = (sum + static_cast<std::uint32_t>(value % primes[k])) & 0xFFFFu;
        k = k + 1 == std::size(primes) ? 0 : k + 1;
    }
    return static_cast<std::uint16_t>(sum);
}

}  // namespace qztest
