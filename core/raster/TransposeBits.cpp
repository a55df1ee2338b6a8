// The transpose of 1-bit pixels: pixel x of a row is the bit 0x80 >> (x % 8) of byte x / 8.
// Blocks of 8 x 8 bits go through one 64-bit word, 128 x 128 bits through SSE2 registers
// where the processor has them, and pairs of those through AVX2 where it has that (the
// same bytes every way).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TransposePlan.h"

namespace qz::transpose {

namespace {

// A 1-bit tile: a strip of 128 source bytes (1024 columns) by 1024 source rows, so that each
// of its target rows gets 128 bytes, two cache lines. The tile's rows are copied whole into
// the working memory (`in`), each asking for the lines of the row 24 rows further down as it
// goes, so that many lines are on their way at once; its source bytes are then transposed 32
// or 16 at a time (a group), down all the tile's rows, and the group's target rows written
// while their working rows are still in the nearest cache. The working rows of the strip's
// 1024 target rows keep their room for carried bytes from tile to tile down the strip. Wider
// strips or shorter tiles measured slower: the working memory outgrows the second-level cache,
// or the target rows get their lines in smaller runs.
constexpr std::uint32_t stripBytes1 = 128;
constexpr std::uint32_t tileRows1 = 1024;
constexpr std::uint32_t prefetchRowsAhead1 = 24;
constexpr std::uint32_t sliceBytes1 = 16;
constexpr std::size_t pieceBytes1 = tileRows1 / 8;
constexpr std::size_t outStride1 = carryRoom + pieceBytes1;
// The SSE2 and AVX2 kernels take 128 tile rows at a time, a block.
constexpr std::uint32_t blockRows1 = 128;
constexpr std::size_t inBytes1 = std::size_t{tileRows1} * stripBytes1;
constexpr std::size_t workBytes1 = inBytes1 + 8 * std::size_t{stripBytes1} * outStride1;

// The 8 x 8 bit matrix in `bits`, row r in byte 7 - r with its column 0 in the byte's top bit,
// transposed: three exchanges of bit groups, 1 x 1, then 2 x 2, then 4 x 4 bits, each
// moving the groups above the diagonal below it and those below above it.
constexpr std::uint64_t TransposeBits8x8(std::uint64_t bits) {
    std::uint64_t t = (bits ^ (bits >> 7)) & 0x00AA00AA00AA00AAull;
    bits ^= t ^ (t << 7);
    t = (bits ^ (bits >> 14)) & 0x0000CCCC0000CCCCull;
    bits ^= t ^ (t << 14);
    t = (bits ^ (bits >> 28)) & 0x00000000F0F0F0F0ull;
    bits ^= t ^ (t << 28);
    return bits;
}

// `count` pixels of the eight columns of one source byte, `in` that byte in the first tile
// row, into the eight out rows from `out`: eight tile rows at a time, as one word, give one
// byte of each target row. The pixels after the last one up to its byte's end are 0.
void TransposeByteColumn1(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out) {
    for (std::uint32_t k = 0; k < count; k += 8) {
        const std::uint32_t rows = std::min<std::uint32_t>(count - k, 8);
        std::uint64_t bits = 0;
        for (std::uint32_t j = 0; j < rows; ++j) {
            bits |= std::uint64_t{in[(k + j) * stripBytes1]} << (56 - 8 * j);
        }
        bits = TransposeBits8x8(bits);
        QZ_UNROLL
        for (std::uint32_t i = 0; i < 8; ++i) {
            out[i * outStride1 + k / 8] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        }
    }
}

#if defined(__SSE2__)

// An SSE2 block transposes a slice of a block's 128 rows, so that each of its target rows gets 16
// bytes.

// Exchanges the bits of `low` at the positions of each byte that have bit `shift` set with
// the bits of `high` `shift` places lower. Applied to the pairs of registers whose numbers
// differ in bit `shift`, it swaps one level of sub-blocks of the 8 x 8 bit matrices that
// eight registers hold byte by byte (row r in register r, column c in bit c).
template <int shift>
[[gnu::always_inline]] inline void SwapBitBlocks(__m128i& low, __m128i& high) {
    constexpr int pattern = shift == 1 ? 0x55 : shift == 2 ? 0x33 : 0x0F;
    const __m128i mask = _mm_set1_epi8(static_cast<char>(pattern));
    // 16-bit shifts: the bits that cross into a neighbouring byte fall outside the mask.
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(low, shift), high), mask);
    high = _mm_xor_si128(high, t);
    low = _mm_xor_si128(low, _mm_slli_epi16(t, shift));
}

// r[j] bit c becomes r[c] bit j, in each of the 16 byte positions.
[[gnu::always_inline]] inline void TransposeBitPlanes(__m128i r[8]) {
    QZ_UNROLL
    for (int j = 0; j < 4; ++j) SwapBitBlocks<4>(r[j], r[j + 4]);
    QZ_UNROLL
    for (int j : {0, 1, 4, 5}) SwapBitBlocks<2>(r[j], r[j + 2]);
    QZ_UNROLL
    for (int j : {0, 2, 4, 6}) SwapBitBlocks<1>(r[j], r[j + 1]);
}

// 16 source bytes of 128 tile rows, `in` the first byte of the first row, into 16 bytes of
// each of the 128 out rows from `out`. Eight tile rows at a time, byte b of each, form an
// 8 x 8 bit matrix whose transpose gives each of byte b's eight columns one target byte. With
// the rows loaded last first and the registers read back last first, a target byte has its
// first pixel in the top bit, and the column of pixel i (bit 7 - i) lands in planes[i]. A
// 16 x 16 byte transpose of one plane over the 16 groups of eight rows then gives 16 whole
// bytes of 16 target rows.
void TransposeBlock1(const std::uint8_t* in, std::uint8_t* out) {
    __m128i planes[8][16];
    for (std::uint32_t group = 0; group < 16; ++group) {
        __m128i r[8];
        QZ_UNROLL
        for (std::uint32_t j = 0; j < 8; ++j) {
            r[7 - j] = Load16(in + (8 * group + j) * stripBytes1);
        }
        TransposeBitPlanes(r);
        QZ_UNROLL
        for (int i = 0; i < 8; ++i) planes[i][group] = r[7 - i];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        TransposeBytes16x16(planes[i]);
        QZ_UNROLL
        for (std::size_t b = 0; b < 16; ++b) Store16(out + (8 * b + i) * outStride1, planes[i][b]);
    }
}

#endif  // __SSE2__

#ifdef QZ_TRANSPOSE_AVX2

// SwapBitBlocks and TransposeBitPlanes on both 16-byte lanes at once (with the byte
// transpose TransposeBytes16x16Lanes): every step works within a lane, so each lane is
// transposed as the SSE2 kernels transpose it.
template <int shift>
QZ_AVX2_INLINE void SwapBitBlocks2(__m256i& low, __m256i& high) {
    constexpr int pattern = shift == 1 ? 0x55 : shift == 2 ? 0x33 : 0x0F;
    const __m256i mask = _mm256_set1_epi8(static_cast<char>(pattern));
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi16(low, shift), high), mask);
    high = _mm256_xor_si256(high, t);
    low = _mm256_xor_si256(low, _mm256_slli_epi16(t, shift));
}

QZ_AVX2_INLINE void TransposeBitPlanes2(__m256i r[8]) {
    QZ_UNROLL
    for (int j = 0; j < 4; ++j) SwapBitBlocks2<4>(r[j], r[j + 4]);
    QZ_UNROLL
    for (int j : {0, 1, 4, 5}) SwapBitBlocks2<2>(r[j], r[j + 2]);
    QZ_UNROLL
    for (int j : {0, 2, 4, 6}) SwapBitBlocks2<1>(r[j], r[j + 1]);
}

// TransposeBlock1 of two neighbouring slices at once: 32 source bytes of 128 tile rows, the first
// slice's target rows from `out`, the second's from `outNext`.
QZ_AVX2 void TransposeBlock1Pair(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* outNext) {
    __m256i planes[8][16];
    for (std::uint32_t group = 0; group < 16; ++group) {
        __m256i r[8];
        QZ_UNROLL
        for (std::uint32_t j = 0; j < 8; ++j) {
            r[7 - j] = Load32(in + (8 * group + j) * stripBytes1);
        }
        TransposeBitPlanes2(r);
        QZ_UNROLL
        for (int i = 0; i < 8; ++i) planes[i][group] = r[7 - i];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        TransposeBytes16x16Lanes(planes[i]);
        QZ_UNROLL
        for (std::size_t b = 0; b < 16; ++b) {
            const std::size_t at = (8 * b + i) * outStride1;
            StoreLanes(out + at, outNext + at, planes[i][b]);
        }
    }
}

#endif  // QZ_TRANSPOSE_AVX2

// The source bytes [slice, slice + count) of the tile's `rows` rows, down every block of
// them, into their working rows from `out`: through AVX2 when `count` is a pair of slices,
// SSE2 when it is one slice, one byte column at a time otherwise (without SSE2).
void TransposeGroup1(const std::uint8_t* in, std::uint32_t slice, std::uint32_t count,
                     std::uint32_t rows, std::uint8_t* out) {
    for (std::uint32_t k = 0; k < rows; k += blockRows1) {
        const std::uint8_t* const block = in + std::size_t{k} * stripBytes1 + slice;
        std::uint8_t* const blockOut = out + k / 8;
#ifdef QZ_TRANSPOSE_AVX2
        if (count == 2 * sliceBytes1) {
            TransposeBlock1Pair(block, blockOut,
                                blockOut + 8 * std::size_t{sliceBytes1} * outStride1);
            continue;
        }
#endif
#if defined(__SSE2__)
        if (count == sliceBytes1) {
            TransposeBlock1(block, blockOut);
            continue;
        }
#endif
        const std::uint32_t blockRows = std::min(rows - k, blockRows1);
        for (std::uint32_t c = 0; c < count; ++c) {
            TransposeByteColumn1(block + c, blockRows, blockOut + 8 * c * outStride1);
        }
    }
}

// The tile of source bytes from `firstByte` and source rows k0 to k1 - 1.
void TransposeTile1(const Plan& plan, std::uint32_t firstByte, std::uint32_t k0, std::uint32_t k1) {
    const auto bytes = static_cast<std::uint32_t>(
        std::min<std::size_t>(plan.sourceRowBytes - firstByte, stripBytes1));
    const std::uint32_t rows = k1 - k0;
    std::uint8_t* const in = plan.work;
    std::uint8_t* const out = plan.work + inBytes1;
#if defined(__SSE2__)
    // The vector kernels take whole slices and whole blocks: the bytes of a tile row after the
    // source's last one, up to the end of its slice, and the rows after the last one read as
    // 0, which also makes the pixels after the last one in a target row's last byte 0. Their
    // working rows past the source's columns are no target rows.
    const std::uint32_t slicedBytes = (bytes + sliceBytes1 - 1) / sliceBytes1 * sliceBytes1;
    const std::uint32_t blockedRows = (rows + blockRows1 - 1) / blockRows1 * blockRows1;
#else
    const std::uint32_t slicedBytes = bytes;
    const std::uint32_t blockedRows = rows;
#endif
    for (std::uint32_t j = 0; j < rows; ++j) {
        PrefetchSourcePiece(plan, k0 + j + prefetchRowsAhead1, firstByte, bytes);
        std::uint8_t* const row = in + std::size_t{j} * stripBytes1;
        CopyTileRow<stripBytes1>(row, plan.SourceRow(k0 + j) + firstByte, bytes);
        if (slicedBytes != bytes) std::memset(row + bytes, 0, slicedBytes - bytes);
    }
    for (std::uint32_t j = rows; j < blockedRows; ++j) {
        std::memset(in + std::size_t{j} * stripBytes1, 0, slicedBytes);
    }
#ifdef QZ_TRANSPOSE_AVX2
    const bool pairs = HasAvx2();
#else
    const bool pairs = false;
#endif
    const std::size_t outBytes = (rows + 7) / 8;
    const bool lastRows = k1 == plan.height;
    // The working rows of columns after the last one (the bits of the source's last byte
    // beyond W) are no target rows and stay where they are.
    const std::uint32_t firstColumn = 8 * firstByte;
    const std::uint32_t targetRows = std::min(plan.width - firstColumn, 8 * bytes);
    for (std::uint32_t slice = 0; slice < slicedBytes;) {
        std::uint32_t count = std::min(slicedBytes - slice, sliceBytes1);
        if (pairs && slicedBytes - slice >= 2 * sliceBytes1) count = 2 * sliceBytes1;
        std::uint8_t* const groupOut = out + 8 * std::size_t{slice} * outStride1;
        TransposeGroup1(in, slice, count, rows, groupOut + carryRoom);
        const std::uint32_t end = std::min(targetRows, 8 * (slice + count));
        for (std::uint32_t r = 8 * slice; r < end; ++r) {
            PutPiece(plan, plan.TargetRow(firstColumn + r), k0 / 8,
                     out + std::size_t{r} * outStride1 + carryRoom, outBytes, lastRows);
        }
        slice += count;
    }
}

// Down each strip of source columns, so that every target row of the strip is written from its
// start to its end before the next strip's.
void TransposeRows1(const Plan& plan) {
    for (std::uint32_t firstByte = 0; firstByte < plan.sourceRowBytes; firstByte += stripBytes1) {
        for (std::uint32_t k0 = 0; k0 < plan.height; k0 += tileRows1) {
            const std::uint32_t k1 = k0 + std::min(plan.height - k0, tileRows1);
            TransposeTile1(plan, firstByte, k0, k1);
        }
    }
    EndStreamedStores();
}

}  // namespace

Kernel BitsKernel() {
    return {TransposeRows1, workBytes1, tileRows1};
}

}  // namespace qz::transpose
