// Reads every byte of a result, so that the sanitizers check the whole of it. The loop is the
// harness's own: it is kept out of the coverage instrumentation (which would otherwise trace a
// comparison per step) and reads whole words, so that checking a bitmap of gigabytes costs
// about what reading it does, and a large legal image does not run into the fuzzer's timeout.
#ifndef QZ_FUZZ_READ_EVERY_BYTE_H
#define QZ_FUZZ_READ_EVERY_BYTE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#define QZ_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define QZ_FUZZ_NO_COVERAGE
#endif

namespace qzfuzz {

QZ_FUZZ_NO_COVERAGE inline void ReadEveryByte(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; size - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        sum += word;
    }
    for (; i < size; ++i) sum += bytes[i];
    static_cast<void>(*static_cast<volatile std::uint64_t*>(&sum));
}

}  // namespace qzfuzz

#endif
