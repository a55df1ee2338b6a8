// The transpose of pixels of whole bytes (1, 2, 3, 4 or 8), each moved with its bytes in
// their order, within a tile in working memory: 16 x 16 blocks of 1-byte pixels and 4 x 4
// blocks of 4-byte pixels through SSE2 registers where the processor has them (pairs of
// 16 x 16 blocks through AVX2 where it has that), 4 x 4 blocks
// of 3-byte pixels widened to 4 bytes through SSSE3 where it has that (the same bytes every
// way), every other size and what is left at the edges of a tile one pixel at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TransposePlan.h"

// x86-64's baseline is SSE2: the 3-byte blocks are chosen at run time, once, where the
// processor has SSSE3's byte shuffle.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define QZ_TRANSPOSE_SSSE3 1
#include <tmmintrin.h>
#endif

namespace qz::transpose {

namespace {

// A tile of whole-byte pixels: 256 source columns by 128 source rows at 8 bits (80 KB of
// working memory, the most of any kernel), 64 by 64 at 16, 24 and 32 bits (source pieces of whole
// cache lines when a row starts on one), 32 by 64 at 64 bits. Each of its target rows gets whole
// cache lines.
template <std::size_t pixelBytes>
struct BytesTile {
    static constexpr std::uint32_t columns = pixelBytes == 1 ? 256 : pixelBytes <= 4 ? 64 : 32;
    static constexpr std::uint32_t rows = pixelBytes == 1 ? 128 : 64;
    static constexpr std::size_t inStride = columns * pixelBytes;
    static constexpr std::size_t pieceBytes = rows * pixelBytes;  // whole cache lines
    // A block of 3-byte pixels is stored 16 bytes at a time, 12 of them pixels: the last
    // store of a working row reaches 4 bytes past its piece, into a line of slack before
    // the next row's room (see TransposeBlock24).
    static constexpr std::size_t slack = pixelBytes == 3 ? cacheLine : 0;
    static constexpr std::size_t outStride = carryRoom + pieceBytes + slack;
    // 4 bytes after the last working row: a 3-byte pixel is moved as 4 (see TransposePixels).
    static constexpr std::size_t workBytes = rows * inStride + columns * outStride + 4;
    static_assert(pieceBytes % cacheLine == 0);
};

// Tile columns c0 to c1 - 1 and tile rows k0 to k1 - 1, one pixel at a time.
template <std::size_t pixelBytes>
void TransposePixels(const std::uint8_t* in, std::uint8_t* out, std::uint32_t c0, std::uint32_t c1,
                     std::uint32_t k0, std::uint32_t k1) {
    using Tile = BytesTile<pixelBytes>;
    // A 3-byte pixel goes as one 4-byte move: its fourth byte is overwritten by the next
    // pixel of the working row, or lands in the first byte of the next working row's room,
    // which holds no carried byte (fewer than a line are carried), or after the last row.
    // What it reads past the pixel lies inside the working memory and is never kept.
    constexpr std::size_t moved = pixelBytes == 3 ? 4 : pixelBytes;
    for (std::uint32_t c = c0; c < c1; ++c) {
        for (std::uint32_t k = k0; k < k1; ++k) {
            std::memcpy(out + c * Tile::outStride + k * pixelBytes,
                        in + k * Tile::inStride + c * pixelBytes, moved);
        }
    }
}

#if defined(__SSE2__)

// 16 x 16 pixels of 8 bits: 16 bytes of 16 tile rows from `in` into 16 bytes of 16 out rows
// from `out`.
void TransposeBlock8(const std::uint8_t* in, std::uint8_t* out) {
    using Tile = BytesTile<1>;
    __m128i v[16];
    QZ_UNROLL
    for (std::size_t j = 0; j < 16; ++j) v[j] = Load16(in + j * Tile::inStride);
    TransposeBytes16x16(v);
    QZ_UNROLL
    for (std::size_t c = 0; c < 16; ++c) Store16(out + c * Tile::outStride, v[c]);
}

// rows[j] word i becomes rows[i] word j.
[[gnu::always_inline]] inline void TransposeWords4x4(__m128i rows[4]) {
    const __m128i t0 = _mm_unpacklo_epi32(rows[0], rows[1]);
    const __m128i t1 = _mm_unpackhi_epi32(rows[0], rows[1]);
    const __m128i t2 = _mm_unpacklo_epi32(rows[2], rows[3]);
    const __m128i t3 = _mm_unpackhi_epi32(rows[2], rows[3]);
    rows[0] = _mm_unpacklo_epi64(t0, t2);
    rows[1] = _mm_unpackhi_epi64(t0, t2);
    rows[2] = _mm_unpacklo_epi64(t1, t3);
    rows[3] = _mm_unpackhi_epi64(t1, t3);
}

// 4 x 4 pixels of 4 bytes: 4 pixels of 4 tile rows from `in` into 4 pixels of 4 out rows
// from `out`.
void TransposeBlock32(const std::uint8_t* in, std::uint8_t* out) {
    using Tile = BytesTile<4>;
    __m128i v[4];
    QZ_UNROLL
    for (std::size_t j = 0; j < 4; ++j) v[j] = Load16(in + j * Tile::inStride);
    TransposeWords4x4(v);
    QZ_UNROLL
    for (std::size_t c = 0; c < 4; ++c) Store16(out + c * Tile::outStride, v[c]);
}

#endif  // __SSE2__

#ifdef QZ_TRANSPOSE_AVX2

// TransposeBlock8 of two neighbouring blocks at once: 32 bytes of 16 tile rows, the first
// block's out rows from `out`, the second's 16 rows further.
QZ_AVX2 void TransposeBlock8Pair(const std::uint8_t* in, std::uint8_t* out) {
    using Tile = BytesTile<1>;
    __m256i v[16];
    QZ_UNROLL
    for (std::size_t j = 0; j < 16; ++j) v[j] = Load32(in + j * Tile::inStride);
    TransposeBytes16x16Lanes(v);
    QZ_UNROLL
    for (std::size_t c = 0; c < 16; ++c) {
        StoreLanes(out + c * Tile::outStride, out + (c + 16) * Tile::outStride, v[c]);
    }
}

#endif  // QZ_TRANSPOSE_AVX2

#ifdef QZ_TRANSPOSE_SSSE3

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

// 4 x 4 pixels of 3 bytes, as TransposeBlock32 with each pixel widened to a word and
// narrowed again. Each load takes 16 bytes for the 12 of its 4 pixels (what it reads past
// them lies inside the working memory and is dropped), each store writes 16 for 12: the 4
// after them are written again by the next block or pixel of the working row, or fall in
// its slack.
__attribute__((target("ssse3"))) void TransposeBlock24(const std::uint8_t* in, std::uint8_t* out) {
    using Tile = BytesTile<3>;
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m128i v[4];
    QZ_UNROLL
    for (std::size_t j = 0; j < 4; ++j) {
        v[j] = _mm_shuffle_epi8(Load16(in + j * Tile::inStride), widen);
    }
    TransposeWords4x4(v);
    QZ_UNROLL
    for (std::size_t c = 0; c < 4; ++c) {
        Store16(out + c * Tile::outStride, _mm_shuffle_epi8(v[c], narrow));
    }
}

#endif  // QZ_TRANSPOSE_SSSE3

// Columns of 4 x 4 blocks of 3- or 4-byte pixels, through `block`, from tile column `c`
// while 4 columns are left; each column's rows after its last whole block one pixel at a
// time. Returns the first column not done.
template <std::size_t pixelBytes, class Block>
std::uint32_t TransposeBlocksOfFour(const std::uint8_t* in, std::uint8_t* out, std::uint32_t c,
                                    std::uint32_t columns, std::uint32_t rows, NextTileReads& next,
                                    Block block) {
    using Tile = BytesTile<pixelBytes>;
    for (; columns - c >= 4; c += 4) {
        next.Prefetch(Tile::rows / (Tile::columns / 4));
        std::uint32_t k = 0;
        for (; rows - k >= 4; k += 4) {
            block(in + k * Tile::inStride + c * pixelBytes,
                  out + c * Tile::outStride + k * pixelBytes);
        }
        TransposePixels<pixelBytes>(in, out, c, c + 4, k, rows);
    }
    return c;
}

// The tile of source columns from `x0` and source rows k0 to k1 - 1.
template <std::size_t pixelBytes>
void TransposeTileOfBytes(const Plan& plan, std::uint32_t x0, std::uint32_t k0, std::uint32_t k1) {
    using Tile = BytesTile<pixelBytes>;
    const std::uint32_t columns = std::min(plan.width - x0, Tile::columns);
    const std::uint32_t rows = k1 - k0;
    const std::size_t firstByte = std::size_t{x0} * pixelBytes;
    std::uint8_t* const in = plan.work;
    std::uint8_t* const out = plan.work + Tile::rows * Tile::inStride + carryRoom;
    for (std::uint32_t j = 0; j < rows; ++j) {
        CopyTileRow<Tile::inStride>(in + j * Tile::inStride, plan.SourceRow(k0 + j) + firstByte,
                                    std::size_t{columns} * pixelBytes);
    }
    NextTileReads next(plan, k1, Tile::rows, firstByte, Tile::inStride);
    std::uint32_t c = 0;
#if defined(__SSE2__)
    if constexpr (pixelBytes == 1) {
#ifdef QZ_TRANSPOSE_AVX2
        if (HasAvx2()) {
            for (; columns - c >= 32; c += 32) {
                next.Prefetch(2 * Tile::rows / (Tile::columns / 16));
                std::uint32_t k = 0;
                for (; rows - k >= 16; k += 16) {
                    TransposeBlock8Pair(in + k * Tile::inStride + c, out + c * Tile::outStride + k);
                }
                TransposePixels<1>(in, out, c, c + 32, k, rows);
            }
        }
#endif
        for (; columns - c >= 16; c += 16) {
            next.Prefetch(Tile::rows / (Tile::columns / 16));
            std::uint32_t k = 0;
            for (; rows - k >= 16; k += 16) {
                TransposeBlock8(in + k * Tile::inStride + c, out + c * Tile::outStride + k);
            }
            TransposePixels<1>(in, out, c, c + 16, k, rows);
        }
    }
    if constexpr (pixelBytes == 4) {
        c = TransposeBlocksOfFour<4>(in, out, c, columns, rows, next, TransposeBlock32);
    }
#endif
#ifdef QZ_TRANSPOSE_SSSE3
    if constexpr (pixelBytes == 3) {
        if (HasSsse3()) {
            c = TransposeBlocksOfFour<3>(in, out, c, columns, rows, next, TransposeBlock24);
        }
    }
#endif
    next.Prefetch(Tile::rows);
    TransposePixels<pixelBytes>(in, out, c, columns, 0, rows);
    const bool lastRows = k1 == plan.height;
    for (std::uint32_t r = 0; r < columns; ++r) {
        PutPiece(plan, plan.TargetRow(x0 + r), std::size_t{k0} * pixelBytes,
                 out + r * Tile::outStride, std::size_t{rows} * pixelBytes, lastRows);
    }
}

// Down each strip of source columns, as the 1-bit transpose.
template <std::size_t pixelBytes>
void TransposeRowsOfBytes(const Plan& plan) {
    using Tile = BytesTile<pixelBytes>;
    for (std::uint32_t x0 = 0; x0 < plan.width; x0 += Tile::columns) {
        for (std::uint32_t k0 = 0; k0 < plan.height; k0 += Tile::rows) {
            const std::uint32_t k1 = k0 + std::min(plan.height - k0, Tile::rows);
            TransposeTileOfBytes<pixelBytes>(plan, x0, k0, k1);
        }
    }
    EndStreamedStores();
}

}  // namespace

Kernel BytesKernel(std::size_t pixelBytes) {
    switch (pixelBytes) {
        case 1:
            return {TransposeRowsOfBytes<1>, BytesTile<1>::workBytes, BytesTile<1>::rows};
        case 2:
            return {TransposeRowsOfBytes<2>, BytesTile<2>::workBytes, BytesTile<2>::rows};
        case 3:
            return {TransposeRowsOfBytes<3>, BytesTile<3>::workBytes, BytesTile<3>::rows};
        case 4:
            return {TransposeRowsOfBytes<4>, BytesTile<4>::workBytes, BytesTile<4>::rows};
        default:
            return {TransposeRowsOfBytes<8>, BytesTile<8>::workBytes, BytesTile<8>::rows};
    }
}

}  // namespace qz::transpose
