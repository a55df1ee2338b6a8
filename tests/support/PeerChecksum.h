// The checksum that the real samples' recorded results are given in: over the samples of
// one band, lines in stored order and pixels left to right, the sum of value % P[k], with
// P = 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43 and k stepping on at every pixel (across
// lines too) and wrapping after 43, kept in 16 bits.
#ifndef QZ_TESTS_PEER_CHECKSUM_H
#define QZ_TESTS_PEER_CHECKSUM_H

#include <cstdint>
#include <vector>

namespace qztest {

std::uint16_t PeerChecksum(const std::vector<std::uint64_t>& samples);

}  // namespace qztest

#endif
