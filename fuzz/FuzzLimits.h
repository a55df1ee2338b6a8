// What the fuzz harness skips: headers whose bitmap would take more memory than the
// fuzzer's limit allows. The module itself allocates what such a header asks for.
#ifndef QZ_FUZZ_FUZZ_LIMITS_H
#define QZ_FUZZ_FUZZ_LIMITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qzfuzz {

constexpr std::uint64_t bitmapLimitBytes = 32u << 20;

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when the largest bitmap the header could ask for (24 bits per pixel, and twice
// that for a rotated copy) stays within the limit.
inline bool FitsHarnessMemory(const std::uint8_t* data, std::size_t size) {
    // The header as the read sees it: a short file reads as zeros past its end.
    std::uint8_t header[192] = {};
    std::memcpy(header, data, size < sizeof header ? size : sizeof header);
    const std::uint64_t width = LoadLE32(header + 184);
    const std::uint64_t lines = LoadLE32(header + 188);
    const std::uint64_t rowBytes = (width * 24 + 31) / 32 * 4;
    return rowBytes * lines * 2 <= bitmapLimitBytes;
}

}  // namespace qzfuzz

#endif
