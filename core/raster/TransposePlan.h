// What the transpose kernels share: the plan of one transpose, the reading of source tiles
// into working memory, the 16 x 16 byte transpose through SSE2 registers, and the writing
// of target rows in whole cache lines. Internal to core/raster.
//
// The kernels of 1 bit and of whole-byte pixels work tile by tile. A tile, some source
// columns by some source rows, is copied row by row into the working memory (`in`), so that
// each source cache line is read whole, at once, and the transpose reads contiguous memory
// whatever the source stride: with the stride of a power-of-two width the rows of a block
// would share a few cache sets and push each other out. The transpose writes one working
// row per target row (`out`), and each of those goes to its target row as one piece, for
// the same reasons on the writing side. Tiles go down each strip of source columns, so that
// every target row is written from its start to its end; while a tile is transposed, the
// source lines of the next tile down the same columns are asked for ahead.
#ifndef QZ_RASTER_TRANSPOSE_PLAN_H
#define QZ_RASTER_TRANSPOSE_PLAN_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// x86-64's baseline is SSE2, so the AVX2 kernels are chosen at run time, once, where the
// processor has it (the same bytes either way).
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define QZ_TRANSPOSE_AVX2 1
#include <immintrin.h>
#endif

// The kernels' loops of a fixed count over registers are unrolled whatever the optimisation
// level: kept as loops, their arrays of registers live in memory.
#if defined(__GNUC__) || defined(__clang__)
#define QZ_UNROLL _Pragma("GCC unroll 16")
#else
#define QZ_UNROLL
#endif

namespace qz::transpose {

// Where a transpose reads and writes. The target row of source column x starts at byte
// targetAt + x * targetStep of `target`; its pixel k lies in the source row that starts at
// byte sourceAt + k * sourceStep of `source`. The reversals are in the signs. Offsets are
// integers, and a row's address is formed only for a row that exists.
struct Plan {
    const std::uint8_t* source;
    std::ptrdiff_t sourceAt;
    std::ptrdiff_t sourceStep;
    std::size_t sourceRowBytes;  // bytes of a source row that hold pixels
    std::uint8_t* target;
    std::ptrdiff_t targetAt;
    std::ptrdiff_t targetStep;
    std::size_t targetRowBytes;  // bytes of a target row that hold pixels
    std::size_t targetPadding;   // bytes after them written as 0
    std::uint32_t width;         // of the source: the number of target rows
    std::uint32_t height;        // of the source: the pixels of each target row
    std::uint8_t* work;          // the working memory, TransposeWorkBytes

    const std::uint8_t* SourceRow(std::uint32_t k) const {
        return source + (sourceAt + static_cast<std::ptrdiff_t>(k) * sourceStep);
    }
    std::uint8_t* TargetRow(std::uint32_t x) const {
        return target + (targetAt + static_cast<std::ptrdiff_t>(x) * targetStep);
    }
    // The padding of the target row `row` (a TargetRow), once its last pixels are in.
    void ClearPadding(std::uint8_t* row) const {
        if (targetPadding != 0) std::memset(row + targetRowBytes, 0, targetPadding);
    }
};

// A kernel for one pixel size: its transpose, the working memory it needs and the source
// rows of its tiles.
struct Kernel {
    void (*run)(const Plan& plan);
    std::size_t workBytes;
    std::uint32_t tileRows;
};

Kernel BitsKernel();                         // 1 bit, TransposeBits.cpp
Kernel NibblesKernel();                      // 4 bits, TransposeNibbles.cpp
Kernel BytesKernel(std::size_t pixelBytes);  // 1, 2, 3, 4 or 8 bytes, TransposeBytes.cpp

// Copies `bytes` bytes, a whole tile row when `bytes` is `full`: a copy of a fixed size is a
// few register moves rather than a call.
template <std::size_t full>
void CopyTileRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    if (bytes == full) {
        std::memcpy(to, from, full);
        return;
    }
    // A shorter row, at the end of a source row: 16 bytes at a time, then what is left.
    std::size_t at = 0;
    for (; bytes - at >= 16; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + at, from + at, bytes - at);
}

// Asks for the cache lines of the `bytes` bytes from `offset` of source row k, when there is
// such a row (past the last one, nothing).
inline void PrefetchSourcePiece(const Plan& plan, std::uint32_t k, std::size_t offset,
                                std::size_t bytes) {
#if defined(__SSE2__)
    if (k >= plan.height) return;
    const char* const piece = reinterpret_cast<const char*>(plan.SourceRow(k) + offset);
    for (std::size_t at = 0; at < bytes; at += 64) _mm_prefetch(piece + at, _MM_HINT_T0);
    _mm_prefetch(piece + bytes - 1,
                 _MM_HINT_T0);  // the last line, when the piece straddles one more
#else
    (void)plan, (void)k, (void)offset, (void)bytes;
#endif
}

#if defined(__SSE2__)

// The source pieces of the tile after the current one, the next band of source rows in the
// same columns: `rows` rows from k0 (fewer at the end of the source), `pieceBytes` bytes from
// `offset` in each (fewer at the end of a row); none when the current tile is the last of its
// columns.
class NextTileReads {
public:
    NextTileReads(const Plan& plan, std::uint32_t k0, std::uint32_t rows, std::size_t offset,
                  std::size_t pieceBytes)
        : plan_(plan),
          k0_(k0),
          rows_(k0 < plan.height ? std::min(rows, plan.height - k0) : 0),
          offset_(offset),
          pieceBytes_(std::min(pieceBytes, plan.sourceRowBytes - offset)) {}

    // Asks for the cache lines of the next `count` rows' pieces.
    void Prefetch(std::uint32_t count) {
        for (const std::uint32_t end = std::min(next_ + count, rows_); next_ < end; ++next_) {
            const std::uint8_t* piece = plan_.SourceRow(k0_ + next_) + offset_;
            for (std::size_t at = 0; at < pieceBytes_; at += 64) Touch(piece + at);
            Touch(piece + pieceBytes_ - 1);  // the last line, when the piece straddles one more
        }
    }

private:
    static void Touch(const std::uint8_t* at) {
        _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    }

    const Plan& plan_;
    std::uint32_t k0_;
    std::uint32_t rows_;
    std::size_t offset_;
    std::size_t pieceBytes_;
    std::uint32_t next_ = 0;
};

#else

// Without SSE2 nothing is asked for ahead.
class NextTileReads {
public:
    NextTileReads(const Plan&, std::uint32_t, std::uint32_t, std::size_t, std::size_t) {}
    void Prefetch(std::uint32_t) {}
};

#endif  // __SSE2__

#if defined(__SSE2__)

inline __m128i Load16(const std::uint8_t* at) {
    __m128i value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void Store16(std::uint8_t* at, __m128i value) {
    std::memcpy(at, &value, sizeof value);
}

// rows[j] byte c becomes rows[c] byte j: four rounds of interleaving, of bytes, then 16-,
// 32- and 64-bit pieces, each round doubling the rows that a piece spans.
[[gnu::always_inline]] inline void TransposeBytes16x16(__m128i rows[16]) {
    // a[2p + h]: rows 2p and 2p + 1 of columns 8h to 8h + 7.
    __m128i a[16];
    QZ_UNROLL
    for (int p = 0; p < 8; ++p) {
        a[2 * p] = _mm_unpacklo_epi8(rows[2 * p], rows[2 * p + 1]);
        a[2 * p + 1] = _mm_unpackhi_epi8(rows[2 * p], rows[2 * p + 1]);
    }
    // b[4g + m]: rows 4g to 4g + 3 of columns 4m to 4m + 3.
    __m128i b[16];
    QZ_UNROLL
    for (int g = 0; g < 4; ++g) {
        QZ_UNROLL
        for (int h = 0; h < 2; ++h) {
            b[4 * g + 2 * h] = _mm_unpacklo_epi16(a[4 * g + h], a[4 * g + 2 + h]);
            b[4 * g + 2 * h + 1] = _mm_unpackhi_epi16(a[4 * g + h], a[4 * g + 2 + h]);
        }
    }
    // c[8e + n]: rows 8e to 8e + 7 of columns 2n and 2n + 1.
    __m128i c[16];
    QZ_UNROLL
    for (int e = 0; e < 2; ++e) {
        QZ_UNROLL
        for (int m = 0; m < 4; ++m) {
            c[8 * e + 2 * m] = _mm_unpacklo_epi32(b[8 * e + m], b[8 * e + 4 + m]);
            c[8 * e + 2 * m + 1] = _mm_unpackhi_epi32(b[8 * e + m], b[8 * e + 4 + m]);
        }
    }
    QZ_UNROLL
    for (int n = 0; n < 8; ++n) {
        rows[2 * n] = _mm_unpacklo_epi64(c[n], c[8 + n]);
        rows[2 * n + 1] = _mm_unpackhi_epi64(c[n], c[8 + n]);
    }
}

#endif  // __SSE2__

#ifdef QZ_TRANSPOSE_AVX2

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

#define QZ_AVX2 __attribute__((target("avx2")))
#define QZ_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

QZ_AVX2 inline __m256i Load32(const std::uint8_t* at) {
    __m256i value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// TransposeBytes16x16 on both 16-byte lanes at once: every step works within a lane.
QZ_AVX2_INLINE void TransposeBytes16x16Lanes(__m256i rows[16]) {
    __m256i a[16];
    QZ_UNROLL
    for (int p = 0; p < 8; ++p) {
        a[2 * p] = _mm256_unpacklo_epi8(rows[2 * p], rows[2 * p + 1]);
        a[2 * p + 1] = _mm256_unpackhi_epi8(rows[2 * p], rows[2 * p + 1]);
    }
    __m256i b[16];
    QZ_UNROLL
    for (int g = 0; g < 4; ++g) {
        QZ_UNROLL
        for (int h = 0; h < 2; ++h) {
            b[4 * g + 2 * h] = _mm256_unpacklo_epi16(a[4 * g + h], a[4 * g + 2 + h]);
            b[4 * g + 2 * h + 1] = _mm256_unpackhi_epi16(a[4 * g + h], a[4 * g + 2 + h]);
        }
    }
    __m256i c[16];
    QZ_UNROLL
    for (int e = 0; e < 2; ++e) {
        QZ_UNROLL
        for (int m = 0; m < 4; ++m) {
            c[8 * e + 2 * m] = _mm256_unpacklo_epi32(b[8 * e + m], b[8 * e + 4 + m]);
            c[8 * e + 2 * m + 1] = _mm256_unpackhi_epi32(b[8 * e + m], b[8 * e + 4 + m]);
        }
    }
    QZ_UNROLL
    for (int n = 0; n < 8; ++n) {
        rows[2 * n] = _mm256_unpacklo_epi64(c[n], c[8 + n]);
        rows[2 * n + 1] = _mm256_unpackhi_epi64(c[n], c[8 + n]);
    }
}

QZ_AVX2 inline void StoreLanes(std::uint8_t* low, std::uint8_t* high, __m256i value) {
    Store16(low, _mm256_castsi256_si128(value));
    Store16(high, _mm256_extracti128_si256(value, 1));
}

#endif  // QZ_TRANSPOSE_AVX2

// --- writing the target rows: whole cache lines, past the caches ---------------------------

// A target row is written from its start to its end, one piece per band of source rows, and
// each piece of a working row (`out`) sits behind carryRoom bytes of room. The target rows are
// too many and too large to stay in the caches, and a store to part of a cache line makes
// the processor read the line first; so every cache line that lies wholly inside the new
// row's pixels is written whole with non-temporal stores, which skip both the read and the
// caches. The bytes of a piece after its last whole line (as many as the target row's start
// lies past a line boundary, since pieces are whole lines long) wait in the room before the
// working row's next piece: they are the start of the next line. The row's first partial
// line and its last piece (with its padding) are written with plain stores, being shared
// with the neighbouring rows or short.
constexpr std::size_t cacheLine = 64;
constexpr std::size_t carryRoom = cacheLine;

// Makes the non-temporal stores of a transpose visible before its target is used.
void EndStreamedStores();

// The piece of `bytes` bytes at `piece` into the target row `row` from its byte `offset`, after
// the pieces from byte 0 to `offset`; `last` when it ends the row (its padding is cleared
// then). A piece that does not end its row is a whole number of cache lines long. Called
// once per target row and tile, it stays out of line: inlined, it weighs on the kernels'
// loops (TransposeWrites.cpp).
void PutPiece(const Plan& plan, std::uint8_t* row, std::size_t offset, std::uint8_t* piece,
              std::size_t bytes, bool last);

}  // namespace qz::transpose

#endif
