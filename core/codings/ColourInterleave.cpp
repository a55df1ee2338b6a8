// Sixteen pixels at a time through SSSE3 byte shuffles where the processor has them (checked
// once, at run time, since the x86-64 baseline is SSE2 only); elsewhere four at a time through
// 32-bit words. Both give the same bytes. A large image spends most of its interleaving time
// writing memory, which the shuffles keep up with and the words do not.
#include "core/codings/ColourInterleave.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QZ_INTERLEAVE_SSSE3 1
#include <immintrin.h>
#endif

namespace qz {

namespace {

std::uint32_t LoadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void StoreWord(std::uint8_t* bytes, std::uint32_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

void InterleavePixels(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                      std::uint32_t from, std::uint32_t width, std::uint8_t* row) {
    for (std::uint32_t x = from; x < width; ++x) {
        row[3 * static_cast<std::size_t>(x)] = blue[x];
        row[3 * static_cast<std::size_t>(x) + 1] = green[x];
        row[3 * static_cast<std::size_t>(x) + 2] = red[x];
    }
}

// On little-endian machines three words loaded from the planes give the row's next three
// words, four pixels.
void InterleaveWords(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                     std::uint32_t width, std::uint8_t* row) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4) {
            const std::uint32_t r = LoadWord(red + x);
            const std::uint32_t g = LoadWord(green + x);
            const std::uint32_t b = LoadWord(blue + x);
            std::uint8_t* out = row + 3 * static_cast<std::size_t>(x);
            StoreWord(out,
                      (b & 0xFFu) | (g & 0xFFu) << 8 | (r & 0xFFu) << 16 | (b & 0xFF00u) << 16);
            StoreWord(out + 4,
                      (g >> 8 & 0xFFu) | (r & 0xFF00u) | (b & 0xFF0000u) | (g & 0xFF0000u) << 8);
            StoreWord(out + 8, (r >> 16 & 0xFFu) | (b >> 16 & 0xFF00u) | (g >> 8 & 0xFF0000u) |
                                   (r & 0xFF000000u));
        }
    }
    InterleavePixels(red, green, blue, x, width, row);
}

#ifdef QZ_INTERLEAVE_SSSE3

// Each 16-byte piece of the output gathers its bytes from the three planes' 16 bytes; a
// shuffle index of -1 gives 0, so the three shuffles of a piece combine with OR.
__attribute__((target("ssse3"))) __m128i GatherPiece(__m128i r, __m128i g, __m128i b,
                                                     __m128i redIndex, __m128i greenIndex,
                                                     __m128i blueIndex) {
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(b, blueIndex), _mm_shuffle_epi8(g, greenIndex)),
        _mm_shuffle_epi8(r, redIndex));
}

__attribute__((target("ssse3"))) void InterleaveShuffles(const std::uint8_t* red,
                                                         const std::uint8_t* green,
                                                         const std::uint8_t* blue,
                                                         std::uint32_t width, std::uint8_t* row) {
    const __m128i blue0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i green0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i red0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i blue1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i green1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i red1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i blue2 =
        _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i green2 =
        _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i red2 =
        _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        auto* out = reinterpret_cast<__m128i*>(row + 3 * static_cast<std::size_t>(x));
        _mm_storeu_si128(out, GatherPiece(r, g, b, red0, green0, blue0));
        _mm_storeu_si128(out + 1, GatherPiece(r, g, b, red1, green1, blue1));
        _mm_storeu_si128(out + 2, GatherPiece(r, g, b, red2, green2, blue2));
    }
    InterleavePixels(red, green, blue, x, width, row);
}

bool ProcessorHasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

#endif  // QZ_INTERLEAVE_SSSE3

}  // namespace

void InterleavePlanes(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                      std::uint32_t width, std::uint8_t* row) {
#ifdef QZ_INTERLEAVE_SSSE3
    if (ProcessorHasSsse3()) {
        InterleaveShuffles(red, green, blue, width, row);
        return;
    }
#endif
    InterleaveWords(red, green, blue, width, row);
}

}  // namespace qz
