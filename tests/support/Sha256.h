// SHA-256 of a byte string, as lower-case hex: names recorded fixture files by their
// contents and fingerprints the bitmap blocks that two builds of the module hand back.
#ifndef QZ_TESTS_SHA256_H
#define QZ_TESTS_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qztest {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

}  // namespace qztest

#endif
