// Quarter turns of packed bitmaps. The rows of a packed bitmap are stored bottom-up and
// padded to a multiple of 4 bytes; a W x H source becomes an H x W bitmap whose memory row n
// is one source column read along the source rows:
//   angle 90:  new row n is source column n, its pixel k from source memory row H - 1 - k;
//   angle 270: new row n is source column W - 1 - n, its pixel k from source memory row k.
// Shown upright, 90 is a quarter turn counterclockwise and 270 one clockwise.
//
// A turn is a transpose, and read down whole source columns it would take a cache line for
// every pixel. So it goes tile by tile (see below): a tile of the source is copied into
// working memory, transposed there in blocks, 8 x 8 bits through one 64-bit word, 128 x 128
// bits or 16 x 16 bytes through SSE2 registers where the processor has them (the same bytes
// either way; 1-bit blocks through AVX2 where the processor has it), and written to the new
// rows one piece per row, tile after tile down each strip of source columns, so that each
// new row is written from its start to its end in whole cache lines (see PutPiece); 4 bits
// go straight, in bands of source rows. The new block starts as large as the source block,
// gets its final size in one resize after the header checks, and every byte of its pixel
// area is written once. A source without rows or without columns gives a header and no
// pixel work.
#include "BitmapRotation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 turns twice as many bytes per instruction; x86-64's baseline is SSE2, so the AVX2
// kernels are chosen at run time, once, where the processor has it (the same bytes either way).
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define QZ_ROTATION_AVX2 1
#include <immintrin.h>
#endif

#include "core/util/ByteOrder.h"
#include "core/util/CheckedSize.h"
#include "PackedDib.h"

namespace qz {

namespace {

// Where a turn reads and writes. The new row of source column x starts at byte
// targetAt + x * targetStep of the new pixel area; its pixel k lies in the source row that
// starts at byte sourceAt + k * sourceStep of the source pixel area. The angle is in the
// signs: 90 walks the source rows from the top memory row down, 270 fills the new rows from
// the last one back. Offsets are integers, and a row's address is formed only for a row that
// exists.
struct TurnPlan {
    const std::uint8_t* source;
    std::ptrdiff_t sourceAt;
    std::ptrdiff_t sourceStep;
    std::size_t sourceRowBytes;  // bytes of a source row that hold pixels
    std::uint8_t* target;
    std::ptrdiff_t targetAt;
    std::ptrdiff_t targetStep;
    std::size_t targetRowBytes;  // bytes of a new row that hold pixels
    std::size_t targetPadding;   // bytes after them up to the next row, written as 0
    std::uint32_t width;         // W of the source: the number of new rows
    std::uint32_t height;        // H of the source: the pixels of each new row
    std::uint8_t* work;          // the working memory of the turn, TurnMethod::workBytes

    const std::uint8_t* SourceRow(std::uint32_t k) const {
        return source + (sourceAt + static_cast<std::ptrdiff_t>(k) * sourceStep);
    }
    std::uint8_t* TargetRow(std::uint32_t x) const {
        return target + (targetAt + static_cast<std::ptrdiff_t>(x) * targetStep);
    }
    // The padding of the new row `row` (a TargetRow), once its last pixels are in.
    void ClearPadding(std::uint8_t* row) const {
        if (targetPadding != 0) std::memset(row + targetRowBytes, 0, targetPadding);
    }
};

// The turns of 1, 8, 24 and 32 bits work tile by tile. A tile, some source columns by some
// source rows, is copied row by row into the working memory (`in`), so that each source
// cache line is read whole, at once, and the transpose reads contiguous memory whatever the
// source stride: with the stride of a power-of-two width the rows of a block would share a
// few cache sets and push each other out. The transpose writes one working row per new row
// (`out`), and each of those goes to its new row as one piece, for the same reasons on the
// writing side. While a tile is turned, the source lines of the next tile down the same
// source columns are asked for ahead.

// Copies `bytes` bytes, a whole tile row when `bytes` is `full`: a copy of a fixed size is a
// few register moves rather than a call.
template <std::size_t full>
void CopyTileRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    if (bytes == full) {
        std::memcpy(to, from, full);
    } else {
        std::memcpy(to, from, bytes);
    }
}

#if defined(__SSE2__)

// The source pieces of the tile after the current one, the next band of source rows in the
// same columns: `rows` rows from k0 (fewer at the end of the source), `pieceBytes` bytes from
// `offset` in each (fewer at the end of a row); none when the current tile is the last of its
// columns.
class NextTileReads {
public:
    NextTileReads(const TurnPlan& plan, std::uint32_t k0, std::uint32_t rows, std::size_t offset,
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

    const TurnPlan& plan_;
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
    NextTileReads(const TurnPlan&, std::uint32_t, std::uint32_t, std::size_t, std::size_t) {}
    void Prefetch(std::uint32_t) {}
};

#endif  // __SSE2__

#if defined(__SSE2__)

__m128i Load16(const std::uint8_t* at) {
    __m128i value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void Store16(std::uint8_t* at, __m128i value) {
    std::memcpy(at, &value, sizeof value);
}

// rows[j] byte c becomes rows[c] byte j: four rounds of interleaving, of bytes, then 16-,
// 32- and 64-bit pieces, each round doubling the rows that a piece spans.
[[gnu::always_inline]] inline void TransposeBytes16x16(__m128i rows[16]) {
    // a[2p + h]: rows 2p and 2p + 1 of columns 8h to 8h + 7.
    __m128i a[16];
    for (int p = 0; p < 8; ++p) {
        a[2 * p] = _mm_unpacklo_epi8(rows[2 * p], rows[2 * p + 1]);
        a[2 * p + 1] = _mm_unpackhi_epi8(rows[2 * p], rows[2 * p + 1]);
    }
    // b[4g + m]: rows 4g to 4g + 3 of columns 4m to 4m + 3.
    __m128i b[16];
    for (int g = 0; g < 4; ++g) {
        for (int h = 0; h < 2; ++h) {
            b[4 * g + 2 * h] = _mm_unpacklo_epi16(a[4 * g + h], a[4 * g + 2 + h]);
            b[4 * g + 2 * h + 1] = _mm_unpackhi_epi16(a[4 * g + h], a[4 * g + 2 + h]);
        }
    }
    // c[8e + n]: rows 8e to 8e + 7 of columns 2n and 2n + 1.
    __m128i c[16];
    for (int e = 0; e < 2; ++e) {
        for (int m = 0; m < 4; ++m) {
            c[8 * e + 2 * m] = _mm_unpacklo_epi32(b[8 * e + m], b[8 * e + 4 + m]);
            c[8 * e + 2 * m + 1] = _mm_unpackhi_epi32(b[8 * e + m], b[8 * e + 4 + m]);
        }
    }
    for (int n = 0; n < 8; ++n) {
        rows[2 * n] = _mm_unpacklo_epi64(c[n], c[8 + n]);
        rows[2 * n + 1] = _mm_unpackhi_epi64(c[n], c[8 + n]);
    }
}

#endif  // __SSE2__

// --- writing the new rows: whole cache lines, past the caches ---------------------------

// A new row is written from its start to its end, one piece per band of source rows, and
// each piece of a working row (`out`) sits behind carryRoom bytes of room. The new rows are
// too many and too large to stay in the caches, and a store to part of a cache line makes
// the processor read the line first; so every cache line that lies wholly inside the new
// row's pixels is written whole with non-temporal stores, which skip both the read and the
// caches. The bytes of a piece after its last whole line (as many as the new row's start
// lies past a line boundary, since pieces are whole lines long) wait in the room before the
// working row's next piece: they are the start of the next line. The row's first partial
// line and its last piece (with its padding) are written with plain stores, being shared
// with the neighbouring rows or short.
constexpr std::size_t cacheLine = 64;
constexpr std::size_t carryRoom = cacheLine;

void StreamLine(std::uint8_t* to, const std::uint8_t* from) {
#if defined(__SSE2__)
    for (std::size_t at = 0; at < cacheLine; at += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), Load16(from + at));
    }
#else
    std::memcpy(to, from, cacheLine);
#endif
}

// Makes the non-temporal stores of a turn visible before the new block is handed on.
void EndStreamedStores() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The piece of `bytes` bytes at `piece` into the new row `row` from its byte `offset`, after
// the pieces from byte 0 to `offset`; `last` when it ends the row (its padding is cleared
// then). A piece that does not end its row is a whole number of cache lines long.
void PutPiece(const TurnPlan& plan, std::uint8_t* row, std::size_t offset, std::uint8_t* piece,
              std::size_t bytes, bool last) {
    // The bytes of the new row before its first line boundary lie in its first, shared line.
    const auto past = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(row) % cacheLine);
    const std::size_t head = (cacheLine - past) % cacheLine;
    if (last) {
        const std::size_t carried = offset == 0 ? 0 : past;
        std::memcpy(row + offset - carried, piece - carried, bytes + carried);
        plan.ClearPadding(row);
        return;
    }
    std::size_t start = offset - past;  // the line boundary the carried bytes start from
    const std::uint8_t* from = piece - past;
    std::size_t length = bytes + past;
    if (offset == 0) {
        std::memcpy(row, piece, head);
        start = head;
        from = piece + head;
        length = bytes - head;
    }
    for (std::size_t at = 0; at + cacheLine <= length; at += cacheLine) {
        StreamLine(row + start + at, from + at);
    }
    // The last `past` bytes (what is left after the whole lines) wait for the next piece.
    if (past != 0) std::memcpy(piece - carryRoom, piece + bytes - cacheLine, cacheLine);
}

// --- 1 bit: pixel x is bit 0x80 >> (x % 8) of byte x / 8 -----------------------------------

// A 1-bit tile: 64 source bytes (512 columns) by 512 source rows, so that each of its new rows
// gets 64 bytes, one cache line. Its source bytes are turned 16 at a time, a slice, into 128
// new rows. The working rows of the tile's 512 new rows keep their room for carried bytes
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
// byte of each new row. The pixels after the last one up to its byte's end are 0.
void TurnByteColumn1(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out) {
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

// An SSE2 block turns a slice of a block's 128 rows, so that each of its new rows gets 16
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
// 8 x 8 bit matrix whose transpose gives each of byte b's eight columns one new byte. With
// the rows loaded last first and the registers read back last first, a new byte has its
// first pixel in the top bit, and the column of pixel i (bit 7 - i) lands in planes[i]. A
// 16 x 16 byte transpose of one plane over the 16 groups of eight rows then gives 16 whole
// bytes of 16 new rows.
void TurnBlock1(const std::uint8_t* in, std::uint8_t* out) {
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

#ifdef QZ_ROTATION_AVX2

bool HasAvx2() {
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

// SwapBitBlocks, TransposeBitPlanes and TransposeBytes16x16 on both 16-byte lanes at once:
// every step works within a lane, so each lane is turned as the SSE2 kernels turn it.
template <int shift>
QZ_AVX2_INLINE void SwapBitBlocks2(__m256i& low, __m256i& high) {
    constexpr int pattern = shift == 1 ? 0x55 : shift == 2 ? 0x33 : 0x0F;
    const __m256i mask = _mm256_set1_epi8(static_cast<char>(pattern));
    const __m256i t =
        _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi16(low, shift), high), mask);
    high = _mm256_xor_si256(high, t);
    low = _mm256_xor_si256(low, _mm256_slli_epi16(t, shift));
}

QZ_AVX2_INLINE void TransposeBitPlanes2(__m256i r[8]) {
    for (int j = 0; j < 4; ++j) SwapBitBlocks2<4>(r[j], r[j + 4]);
    for (int j : {0, 1, 4, 5}) SwapBitBlocks2<2>(r[j], r[j + 2]);
    for (int j : {0, 2, 4, 6}) SwapBitBlocks2<1>(r[j], r[j + 1]);
}

QZ_AVX2_INLINE void TransposeBytes16x16Lanes(__m256i rows[16]) {
    __m256i a[16];
    for (int p = 0; p < 8; ++p) {
        a[2 * p] = _mm256_unpacklo_epi8(rows[2 * p], rows[2 * p + 1]);
        a[2 * p + 1] = _mm256_unpackhi_epi8(rows[2 * p], rows[2 * p + 1]);
    }
    __m256i b[16];
    for (int g = 0; g < 4; ++g) {
        for (int h = 0; h < 2; ++h) {
            b[4 * g + 2 * h] = _mm256_unpacklo_epi16(a[4 * g + h], a[4 * g + 2 + h]);
            b[4 * g + 2 * h + 1] = _mm256_unpackhi_epi16(a[4 * g + h], a[4 * g + 2 + h]);
        }
    }
    __m256i c[16];
    for (int e = 0; e < 2; ++e) {
        for (int m = 0; m < 4; ++m) {
            c[8 * e + 2 * m] = _mm256_unpacklo_epi32(b[8 * e + m], b[8 * e + 4 + m]);
            c[8 * e + 2 * m + 1] = _mm256_unpackhi_epi32(b[8 * e + m], b[8 * e + 4 + m]);
        }
    }
    for (int n = 0; n < 8; ++n) {
        rows[2 * n] = _mm256_unpacklo_epi64(c[n], c[8 + n]);
        rows[2 * n + 1] = _mm256_unpackhi_epi64(c[n], c[8 + n]);
    }
}

QZ_AVX2 inline void StoreLanes(std::uint8_t* low, std::uint8_t* high, __m256i value) {
    Store16(low, _mm256_castsi256_si128(value));
    Store16(high, _mm256_extracti128_si256(value, 1));
}

// TurnBlock1 of two neighbouring slices at once: 32 source bytes of 128 tile rows, the first
// slice's new rows from `out`, the second's from `outNext`.
QZ_AVX2 void TurnBlock1Pair(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* outNext) {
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

#endif  // QZ_ROTATION_AVX2

// The tile of source bytes from `firstByte` and source rows k0 to k1 - 1.
void TurnTile1(const TurnPlan& plan, std::uint32_t firstByte, std::uint32_t k0, std::uint32_t k1) {
    const auto bytes = static_cast<std::uint32_t>(
        std::min<std::size_t>(plan.sourceRowBytes - firstByte, tileBytes1));
    const std::uint32_t rows = k1 - k0;
    std::uint8_t* const in = plan.work;
    std::uint8_t* const out = plan.work + std::size_t{blockRows1} * tileBytes1;
    NextTileReads next(plan, k1, tileRows1, firstByte, tileBytes1);
#ifdef QZ_ROTATION_AVX2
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
        // makes the pixels after the last one in a new row's last byte 0.
        for (std::uint32_t j = blockRows; j < blockRows1; ++j) {
            std::memset(in + j * tileBytes1, 0, bytes);
        }
#endif
        std::uint32_t slice = 0;
#ifdef QZ_ROTATION_AVX2
        for (; slice < pairedBytes; slice += 2 * sliceBytes1) {
            std::uint8_t* const sliceOut = out + 8 * std::size_t{slice} * outStride1 + carryRoom;
            std::uint8_t* const nextOut = sliceOut + 8 * std::size_t{sliceBytes1} * outStride1;
            next.Prefetch(2 * prefetchRowsPerBlock1);
            TurnBlock1Pair(in + slice, sliceOut + k / 8, nextOut + k / 8);
        }
#endif
        for (; slice < bytes; slice += sliceBytes1) {
            const std::uint32_t sliceBytes = std::min(bytes - slice, sliceBytes1);
            std::uint8_t* const sliceOut = out + 8 * std::size_t{slice} * outStride1 + carryRoom;
#if defined(__SSE2__)
            if (sliceBytes == sliceBytes1) {
                next.Prefetch(prefetchRowsPerBlock1);
                TurnBlock1(in + slice, sliceOut + k / 8);
                continue;
            }
#endif
            for (std::uint32_t c = 0; c < sliceBytes; ++c) {
                TurnByteColumn1(in + slice + c, blockRows, sliceOut + 8 * c * outStride1 + k / 8);
            }
        }
    }
    const std::size_t outBytes = (rows + 7) / 8;
    const bool lastRows = k1 == plan.height;
    // The out rows of columns after the last one (the bits of the source's last byte beyond
    // W) are no new rows and stay where they are.
    const std::uint32_t firstColumn = 8 * firstByte;
    const std::uint32_t newRows = std::min(plan.width - firstColumn, 8 * bytes);
    for (std::uint32_t r = 0; r < newRows; ++r) {
        PutPiece(plan, plan.TargetRow(firstColumn + r), k0 / 8,
                 out + std::size_t{r} * outStride1 + carryRoom, outBytes, lastRows);
    }
}

// Down each strip of source columns, so that every new row of the strip is written from its
// start to its end before the next strip's.
void TurnRows1(const TurnPlan& plan) {
    for (std::uint32_t firstByte = 0; firstByte < plan.sourceRowBytes; firstByte += tileBytes1) {
        for (std::uint32_t k0 = 0; k0 < plan.height; k0 += tileRows1) {
            const std::uint32_t k1 = k0 + std::min(plan.height - k0, tileRows1);
            TurnTile1(plan, firstByte, k0, k1);
        }
    }
    EndStreamedStores();
}

// --- 4 bits: pixel x is the high nibble of byte x / 2 when x is even, the low one when odd --

// Straight from the source into the new rows, in bands of 64 source rows so that a band's
// cache lines serve the columns that cross it.
constexpr std::uint32_t bandRows4 = 64;

void TurnRows4(const TurnPlan& plan) {
    for (std::uint32_t band = 0; band < plan.height; band += bandRows4) {
        const std::uint32_t bandEnd = band + std::min(plan.height - band, bandRows4);
        for (std::uint32_t x = 0; x < plan.width; ++x) {
            const unsigned shift = x % 2 == 0 ? 4 : 0;
            std::uint8_t* const row = plan.TargetRow(x);
            std::uint8_t* out = row + band / 2;
            std::ptrdiff_t at = plan.sourceAt +
                                static_cast<std::ptrdiff_t>(band) * plan.sourceStep +
                                static_cast<std::ptrdiff_t>(x / 2);
            std::uint32_t k = band;
            for (; bandEnd - k >= 2; k += 2) {
                const unsigned high = (plan.source[at] >> shift) & 0x0Fu;
                at += plan.sourceStep;
                const unsigned low = (plan.source[at] >> shift) & 0x0Fu;
                at += plan.sourceStep;
                *out++ = static_cast<std::uint8_t>((high << 4) | low);
            }
            // An odd last pixel leaves the low nibble of its byte 0.
            if (k < bandEnd)
                *out = static_cast<std::uint8_t>(((plan.source[at] >> shift) & 0x0Fu) << 4);
            if (bandEnd == plan.height) plan.ClearPadding(row);
        }
    }
}

// --- 8, 24 and 32 bits: whole bytes per pixel, moved together in their order ---------------

// A tile of whole-byte pixels: 256 source columns by 128 source rows at 8 bits (80 KB of
// working memory), 32 by 64 at 24 and 32 bits. Each of its new rows gets whole cache lines.
template <std::size_t pixelBytes>
struct BytesTile {
    static constexpr std::uint32_t columns = pixelBytes == 1 ? 256 : 32;
    static constexpr std::uint32_t rows = pixelBytes == 1 ? 128 : 64;
    static constexpr std::size_t inStride = columns * pixelBytes;
    static constexpr std::size_t pieceBytes = rows * pixelBytes;  // whole cache lines
    static constexpr std::size_t outStride = carryRoom + pieceBytes;
    // 4 bytes after the last working row: a 3-byte pixel is moved as 4 (see TurnPixels).
    static constexpr std::size_t workBytes = rows * inStride + columns * outStride + 4;
    static_assert(pieceBytes % cacheLine == 0);
};

#if defined(__SSE2__)

// 16 x 16 pixels of 8 bits: 16 bytes of 16 tile rows from `in` into 16 bytes of 16 out rows
// from `out`.
void TurnBlock8(const std::uint8_t* in, std::uint8_t* out) {
    using Tile = BytesTile<1>;
    __m128i v[16];
    for (std::size_t j = 0; j < 16; ++j) v[j] = Load16(in + j * Tile::inStride);
    TransposeBytes16x16(v);
    for (std::size_t c = 0; c < 16; ++c) Store16(out + c * Tile::outStride, v[c]);
}

#endif  // __SSE2__

// Tile columns c0 to c1 - 1 and tile rows k0 to k1 - 1, one pixel at a time.
template <std::size_t pixelBytes>
void TurnPixels(const std::uint8_t* in, std::uint8_t* out, std::uint32_t c0, std::uint32_t c1,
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

// The tile of source columns from `x0` and source rows k0 to k1 - 1.
template <std::size_t pixelBytes>
void TurnTileOfBytes(const TurnPlan& plan, std::uint32_t x0, std::uint32_t k0, std::uint32_t k1) {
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
        for (; columns - c >= 16; c += 16) {
            next.Prefetch(Tile::rows / (Tile::columns / 16));
            std::uint32_t k = 0;
            for (; rows - k >= 16; k += 16) {
                TurnBlock8(in + k * Tile::inStride + c, out + c * Tile::outStride + k);
            }
            TurnPixels<1>(in, out, c, c + 16, k, rows);
        }
    }
#endif
    next.Prefetch(Tile::rows);
    TurnPixels<pixelBytes>(in, out, c, columns, 0, rows);
    const bool lastRows = k1 == plan.height;
    for (std::uint32_t r = 0; r < columns; ++r) {
        PutPiece(plan, plan.TargetRow(x0 + r), std::size_t{k0} * pixelBytes,
                 out + r * Tile::outStride, std::size_t{rows} * pixelBytes, lastRows);
    }
}

// Down each strip of source columns, as the 1-bit turn.
template <std::size_t pixelBytes>
void TurnRowsOfBytes(const TurnPlan& plan) {
    using Tile = BytesTile<pixelBytes>;
    for (std::uint32_t x0 = 0; x0 < plan.width; x0 += Tile::columns) {
        for (std::uint32_t k0 = 0; k0 < plan.height; k0 += Tile::rows) {
            const std::uint32_t k1 = k0 + std::min(plan.height - k0, Tile::rows);
            TurnTileOfBytes<pixelBytes>(plan, x0, k0, k1);
        }
    }
    EndStreamedStores();
}

using TurnRows = void (*)(const TurnPlan& plan);

struct TurnMethod {
    TurnRows turn;
    std::size_t workBytes;
};

std::optional<TurnMethod> TurnFor(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
            return TurnMethod{TurnRows1, workBytes1};
        case 4:
            return TurnMethod{TurnRows4, 0};
        case 8:
            return TurnMethod{TurnRowsOfBytes<1>, BytesTile<1>::workBytes};
        case 24:
            return TurnMethod{TurnRowsOfBytes<3>, BytesTile<3>::workBytes};
        case 32:
            return TurnMethod{TurnRowsOfBytes<4>, BytesTile<4>::workBytes};
        default:
            return std::nullopt;  // no pixel layout of ours: such bitmaps are not turned
    }
}

// Bytes of one bottom-up row of `pixels` pixels: ((pixels * bitCount + 31) / 32) * 4.
std::optional<std::size_t> RowStride(std::uint32_t pixels, std::uint16_t bitCount) {
    const CheckedSize rowBits = CheckedSize(pixels) * bitCount + 31;
    if (!rowBits.IsValid()) return std::nullopt;
    return rowBits.Value() / 32 * 4;
}

struct RotationLayout {
    TurnMethod method;
    std::uint32_t width;   // W of the source
    std::uint32_t height;  // H of the source
    std::size_t headerAndPalette;
    std::size_t sourceStride;
    std::size_t newStride;
    std::size_t sourceRowPixelBytes;  // bytes of a source row that hold pixels
    std::size_t newRowPixelBytes;     // bytes of a new row that hold pixels; the rest is padding
    std::uint32_t newImageBytes;
    std::uint32_t newBlockSize;
};

// The layout of the turn of the bitmap at `dib` in a block of `blockSize` bytes, or nothing
// when the bitmap is not one that is turned.
std::optional<RotationLayout> AcceptSource(const std::uint8_t* dib, std::size_t blockSize) {
    if (blockSize < bitmapInfoHeaderSize) return std::nullopt;
    if (LoadLE32(dib + dibOffsetSize) != bitmapInfoHeaderSize) return std::nullopt;
    if (LoadLE32(dib + dibOffsetCompression) != dibCompressionNone) return std::nullopt;
    const auto width = static_cast<std::int32_t>(LoadLE32(dib + dibOffsetWidth));
    const auto height = static_cast<std::int32_t>(LoadLE32(dib + dibOffsetHeight));
    // A negative height is a top-down bitmap, and a negative width no bitmap at all: both
    // are refused rather than turned with the rows in the wrong order.
    if (width < 0 || height < 0) return std::nullopt;
    const std::uint16_t bitCount = LoadLE16(dib + dibOffsetBitCount);
    RotationLayout layout{};
    const std::optional<TurnMethod> method = TurnFor(bitCount);
    if (!method) return std::nullopt;
    layout.method = *method;
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);
    layout.headerAndPalette = static_cast<std::size_t>(PackedDibHeaderAndPaletteSize(dib));

    const std::optional<std::size_t> sourceStride = RowStride(layout.width, bitCount);
    const std::optional<std::size_t> newStride = RowStride(layout.height, bitCount);
    if (!sourceStride || !newStride) return std::nullopt;
    layout.sourceStride = *sourceStride;
    layout.newStride = *newStride;
    // Every pixel read must lie in the source block.
    const CheckedSize sourceBytes =
        CheckedSize(layout.headerAndPalette) + CheckedSize(layout.sourceStride) * layout.height;
    if (!sourceBytes.IsValid() || sourceBytes.Value() > blockSize) return std::nullopt;
    // The rotated block is a 32-bit size like every bitmap of ours.
    const CheckedSize newImageBytes = CheckedSize(layout.newStride) * layout.width;
    const CheckedSize newBlockSize = newImageBytes + layout.headerAndPalette;
    if (!newBlockSize.IsValid()) return std::nullopt;
    layout.newImageBytes = newImageBytes.Value();
    layout.newBlockSize = newBlockSize.Value();
    layout.sourceRowPixelBytes = (static_cast<std::size_t>(layout.width) * bitCount + 7) / 8;
    layout.newRowPixelBytes = (static_cast<std::size_t>(layout.height) * bitCount + 7) / 8;
    return layout;
}

// Holds one lock on a block that stays its owner's.
class BlockLock {
public:
    BlockLock(GlobalBlocks& blocks, HGLOBAL block)
        : blocks_(blocks), block_(block), address_(blocks.Lock(block)) {}
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    ~BlockLock() {
        if (address_ != nullptr) blocks_.Unlock(block_);
    }
    std::uint8_t* Address() const { return address_; }

private:
    GlobalBlocks& blocks_;
    HGLOBAL block_;
    std::uint8_t* address_;
};

// A movable block of 0 bytes cannot be locked, so a block of no bytes is asked for as one.
std::size_t AtLeastOneByte(std::size_t bytes) {
    return bytes != 0 ? bytes : 1;
}

void BuildRotatedRows(const RotationLayout& layout, std::int32_t angle,
                      const std::uint8_t* sourceRows, std::uint8_t* work, std::uint8_t* newRows) {
    // No rows or no columns: the new pixel area is empty, or holds only rows of 0 bytes.
    if (layout.width == 0 || layout.height == 0) return;
    const auto sourceStride = static_cast<std::ptrdiff_t>(layout.sourceStride);
    const auto newStride = static_cast<std::ptrdiff_t>(layout.newStride);
    const bool counterclockwise = angle == 90;
    const TurnPlan plan{
        sourceRows,
        counterclockwise ? static_cast<std::ptrdiff_t>(layout.height - 1) * sourceStride : 0,
        counterclockwise ? -sourceStride : sourceStride,
        layout.sourceRowPixelBytes,
        newRows,
        counterclockwise ? 0 : static_cast<std::ptrdiff_t>(layout.width - 1) * newStride,
        counterclockwise ? newStride : -newStride,
        layout.newRowPixelBytes,
        layout.newStride - layout.newRowPixelBytes,
        layout.width,
        layout.height,
        work,
    };
    layout.method.turn(plan);
}

}  // namespace

std::uint64_t PackedDibHeaderAndPaletteSize(const std::uint8_t* dib) {
    const std::uint32_t clrUsed = LoadLE32(dib + dibOffsetClrUsed);
    std::uint32_t entries;
    if (clrUsed != 0) {
        entries = clrUsed & 0xFFFFu;
    } else {
        switch (LoadLE16(dib + dibOffsetBitCount)) {
            case 1:
                entries = 2;
                break;
            case 4:
                entries = 16;
                break;
            case 8:
                entries = 256;
                break;
            default:
                entries = 0;
                break;
        }
    }
    return std::uint64_t{LoadLE32(dib + dibOffsetSize)} + 4 * std::uint64_t{entries};
}

std::uint8_t* PackedDibBits(std::uint8_t* dib) {
    return dib + PackedDibHeaderAndPaletteSize(dib);
}

const std::uint8_t* PackedDibBits(const std::uint8_t* dib) {
    return dib + PackedDibHeaderAndPaletteSize(dib);
}

HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle) {
    return RotatePackedDib(source, angle, SystemGlobalBlocks());
}

HGLOBAL RotatePackedDib(HGLOBAL source, std::int32_t angle, GlobalBlocks& blocks) {
    if (source == nullptr) return nullptr;
    if (angle != 90 && angle != 270) return nullptr;

    // The new block starts as large as the source and is brought to its size once the
    // source has been checked. Every early return below unlocks and frees what it holds.
    const std::size_t sourceSize = blocks.Size(source);
    OwnedGlobalBlock rotated(blocks);
    if (!rotated.Allocate(GMEM_MOVEABLE, AtLeastOneByte(sourceSize))) return nullptr;
    const BlockLock sourceLock(blocks, source);
    const std::uint8_t* sourceDib = sourceLock.Address();
    if (sourceDib == nullptr) return nullptr;
    std::uint8_t* newDib = rotated.Lock();
    if (newDib == nullptr) return nullptr;

    const std::optional<RotationLayout> layout = AcceptSource(sourceDib, sourceSize);
    if (!layout) return nullptr;

    // Header and palette as they are, but for the turned dimensions.
    std::memcpy(newDib, sourceDib, layout->headerAndPalette);
    StoreLE32(newDib + dibOffsetWidth, layout->height);
    StoreLE32(newDib + dibOffsetHeight, layout->width);
    StoreLE32(newDib + dibOffsetSizeImage, layout->newImageBytes);

    // The turn's working memory, the tile being turned, is a movable block like the new one,
    // held until the turn is done. A source without rows or columns needs none, and gets a
    // single byte so that every source passes through the same steps.
    const bool hasPixels = layout->width != 0 && layout->height != 0;
    OwnedGlobalBlock work(blocks);
    if (!work.Allocate(GMEM_MOVEABLE, AtLeastOneByte(hasPixels ? layout->method.workBytes : 0))) {
        return nullptr;
    }
    std::uint8_t* workBytes = work.Lock();
    if (workBytes == nullptr) return nullptr;

    // A locked block is not resized: unlock, resize (the block may move and the handle
    // that comes back replaces the old one), lock again.
    rotated.Unlock();
    const HGLOBAL resized = blocks.Resize(rotated.Get(), layout->newBlockSize, GMEM_MOVEABLE);
    if (resized == nullptr) return nullptr;  // the old handle is still valid and freed
    static_cast<void>(rotated.Release());
    rotated = OwnedGlobalBlock(blocks, resized);
    newDib = rotated.Lock();
    if (newDib == nullptr) return nullptr;

    BuildRotatedRows(*layout, angle, PackedDibBits(sourceDib), workBytes, PackedDibBits(newDib));
    return rotated.Release();  // unlocked; the working memory is freed and the source unlocked
}

}  // namespace qz
