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

// A 1-bit tile: 64 source bytes (512 columns) by 512 source rows, so that each of its target rows
// gets 64 bytes, one cache line. Its source bytes are transposed 16 at a time, a slice, into 128
// target rows. The working rows of the tile's 512 target rows keep their room for carried bytes
// from tile to tile down the same columns.
constexpr std::uint32_t tileBytes1 = 64;
constexpr std::uint32_t tileRows1 = 512;
constexpr std::uint32_t sliceBytes1 = 16;
constexpr std::size_t pieceBytes1 = tileRows1 / 8;
constexpr std::size_t outStride1 = carryRoom + pieceBytes1;
// The tile's source rows are copied into the working memory 128 at a time, a block.
constexpr std::uint32_t blockRows1 = 128;
constexpr std::size_t workBytes1 =
    std::size_t{blockRows1} * tileBytes1 + 8 * std::size_t{tileBytes1} * outStride1;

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
            bits |= std::uint64_t{in[(k + j) * tileBytes1]} << (56 - 8 * j);
        }
        bits = TransposeBits8x8(bits);
        for (std::uint32_t i = 0; i < 8; ++i) {
            out[i * outStride1 + k / 8] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        }
    }
}

#if defined(__SSE2__)

// An SSE2 block transposes a slice of a block's 128 rows, so that each of its target rows gets 16
// bytes. A tile has 16 such blocks, and each asks ahead for 32 rows of the next tile.
constexpr std::uint32_t prefetchRowsPerBlock1 =
    tileRows1 / (tileBytes1 / sliceBytes1 * (tileRows1 / blockRows1));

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
    for (int j = 0; j < 4; ++j) SwapBitBlocks<4>(r[j], r[j + 4]);
    for (int j : {0, 1, 4, 5}) SwapBitBlocks<2>(r[j], r[j + 2]);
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
        for (std::uint32_t j = 0; j < 8; ++j) {
            r[7 - j] = Load16(in + (8 * group + j) * tileBytes1);
        }
        TransposeBitPlanes(r);
        for (int i = 0; i < 8; ++i) planes[i][group] = r[7 - i];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        TransposeBytes16x16(planes[i]);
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
    for (int j = 0; j < 4; ++j) SwapBitBlocks2<4>(r[j], r[j + 4]);
    for (int j : {0, 1, 4, 5}) SwapBitBlocks2<2>(r[j], r[j + 2]);
    for (int j : {0, 2, 4, 6}) SwapBitBlocks2<1>(r[j], r[j + 1]);
}

// TransposeBlock1 of two neighbouring slices at once: 32 source bytes of 128 tile rows, the first
// slice's target rows from `out`, the second's from `outNext`.
QZ_AVX2 void TransposeBlock1Pair(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* outNext) {
    __m256i planes[8][16];
    for (std::uint32_t group = 0; group < 16; ++group) {
        __m256i r[8];
        for (std::uint32_t j = 0; j < 8; ++j) {
            r[7 - j] = Load32(in + (8 * group + j) * tileBytes1);
        }
        TransposeBitPlanes2(r);
        for (int i = 0; i < 8; ++i) planes[i][group] = r[7 - i];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        TransposeBytes16x16Lanes(planes[i]);
        for (std::size_t b = 0; b < 16; ++b) {
            const std::size_t at = (8 * b + i) * outStride1;
            StoreLanes(out + at, outNext + at, planes[i][b]);
        }
    }
}

#endif  // QZ_TRANSPOSE_AVX2

// The tile of source bytes from `firstByte` and source rows k0 to k1 - 1.
void TransposeTile1(const Plan& plan, std::uint32_t firstByte, std::uint32_t k0, std::uint32_t k1) {
    const auto bytes = static_cast<std::uint32_t>(
        std::min<std::size_t>(plan.sourceRowBytes - firstByte, tileBytes1));
    const std::uint32_t rows = k1 - k0;
    std::uint8_t* const in = plan.work;
    std::uint8_t* const out = plan.work + std::size_t{blockRows1} * tileBytes1;
    NextTileReads next(plan, k1, tileRows1, firstByte, tileBytes1);
#ifdef QZ_TRANSPOSE_AVX2
    // Whole pairs of slices through the AVX2 kernel.
    const std::uint32_t pairedBytes = HasAvx2() ? bytes / (2 * sliceBytes1) * (2 * sliceBytes1) : 0;
#endif
    for (std::uint32_t k = 0; k < rows; k += blockRows1) {
        const std::uint32_t blockRows = std::min(rows - k, blockRows1);
        for (std::uint32_t j = 0; j < blockRows; ++j) {
            CopyTileRow<tileBytes1>(in + j * tileBytes1, plan.SourceRow(k0 + k + j) + firstByte,
                                    bytes);
        }
#if defined(__SSE2__)
        // A block takes all 128 rows: the rows after the last one read as 0, which also
        // makes the pixels after the last one in a target row's last byte 0.
        for (std::uint32_t j = blockRows; j < blockRows1; ++j) {
            std::memset(in + j * tileBytes1, 0, bytes);
        }
#endif
        std::uint32_t slice = 0;
#ifdef QZ_TRANSPOSE_AVX2
        for (; slice < pairedBytes; slice += 2 * sliceBytes1) {
            std::uint8_t* const sliceOut = out + 8 * std::size_t{slice} * outStride1 + carryRoom;
            std::uint8_t* const nextOut = sliceOut + 8 * std::size_t{sliceBytes1} * outStride1;
            next.Prefetch(2 * prefetchRowsPerBlock1);
            TransposeBlock1Pair(in + slice, sliceOut + k / 8, nextOut + k / 8);
        }
#endif
        for (; slice < bytes; slice += sliceBytes1) {
            const std::uint32_t sliceBytes = std::min(bytes - slice, sliceBytes1);
            std::uint8_t* const sliceOut = out + 8 * std::size_t{slice} * outStride1 + carryRoom;
#if defined(__SSE2__)
            if (sliceBytes == sliceBytes1) {
                next.Prefetch(prefetchRowsPerBlock1);
                TransposeBlock1(in + slice, sliceOut + k / 8);
                continue;
            }
#endif
            for (std::uint32_t c = 0; c < sliceBytes; ++c) {
                TransposeByteColumn1(in + slice + c, blockRows,
                                     sliceOut + 8 * c * outStride1 + k / 8);
            }
        }
    }
    const std::size_t outBytes = (rows + 7) / 8;
    const bool lastRows = k1 == plan.height;
    // The out rows of columns after the last one (the bits of the source's last byte beyond
    // W) are no target rows and stay where they are.
    const std::uint32_t firstColumn = 8 * firstByte;
    const std::uint32_t targetRows = std::min(plan.width - firstColumn, 8 * bytes);
    for (std::uint32_t r = 0; r < targetRows; ++r) {
        PutPiece(plan, plan.TargetRow(firstColumn + r), k0 / 8,
                 out + std::size_t{r} * outStride1 + carryRoom, outBytes, lastRows);
    }
}

// Down each strip of source columns, so that every target row of the strip is written from its
// start to its end before the next strip's.
void TransposeRows1(const Plan& plan) {
    for (std::uint32_t firstByte = 0; firstByte < plan.sourceRowBytes; firstByte += tileBytes1) {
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
