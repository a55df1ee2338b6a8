#include "RowBands.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace ingrconvert {

namespace {

constexpr std::uint8_t orientationTopFirst = 4;
// The bits of the orientation byte: 4 lines are rows (else columns), 1 the origin is on the
// right, 2 at the bottom; a value above 7 is read as stored.
constexpr std::uint8_t linesAreRows = 4;
constexpr std::uint8_t originRight = 1;
constexpr std::uint8_t originBottom = 2;
constexpr std::uint8_t highestOrientation = 7;

// The byte with its bits in the other order.
constexpr std::uint8_t ReversedBits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte & (1u << bit)) != 0) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> bit));
    }
    return reversed;
}

// A row read right to left: its pixels in the other order. Packed bits are reversed byte by
// byte and then moved to the row's start, so that the bits after the last pixel stay 0.
void MirrorRow(std::uint8_t* row, const PictureLayout& layout) {
    if (layout.bitsPerSample == 1) {
        std::reverse(row, row + layout.rowBytes);
        for (std::size_t i = 0; i < layout.rowBytes; ++i) row[i] = ReversedBits(row[i]);
        const unsigned spare = (8 - layout.width % 8) % 8;  // bits after the last pixel
        if (spare == 0) return;
        for (std::size_t i = 0; i < layout.rowBytes; ++i) {
            const unsigned next = i + 1 < layout.rowBytes ? row[i + 1] : 0u;
            row[i] = static_cast<std::uint8_t>((unsigned{row[i]} << spare) | (next >> (8 - spare)));
        }
        return;
    }
    const std::size_t pixelBytes = layout.rowBytes / layout.width;
    for (std::size_t left = 0, right = layout.width - 1; left < right; ++left, --right) {
        std::swap_ranges(row + left * pixelBytes, row + (left + 1) * pixelBytes,
                         row + right * pixelBytes);
    }
}

bool Allocate(std::vector<std::uint8_t>& buffer, std::uint64_t bytes, std::string& error) {
    // Sizes are computed in 64 bits; where size_t is narrower, the cast below would cut a larger
    // one and leave a buffer too small for the read.
    if (bytes > SIZE_MAX) {
        error = "the rows do not fit this machine's memory";
        return false;
    }
    try {
        buffer.resize(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        error = "out of memory for " + std::to_string(bytes) + " bytes of rows";
        return false;
    }
    return true;
}

// Stored rows [first, first + count) into `buffer`, each read right to left when `mirrored`.
bool ReadStored(const LibraryImage& image, const PictureLayout& layout, std::uint32_t first,
                std::uint32_t count, std::vector<std::uint8_t>& buffer, std::string& error,
                bool mirrored = false) {
    ingr_error failure{};
    if (ingr_read_rows(image.Handle(), first, count, buffer.data(), layout.rowBytes,
                       layout.readFlags, &failure) != INGR_OK) {
        error = "cannot read rows " + std::to_string(first) + " to " +
                std::to_string(first + count - 1) + ": " + RefusalText(failure);
        return false;
    }
    if (mirrored) {
        for (std::uint32_t i = 0; i < count; ++i) MirrorRow(buffer.data() + i * layout.rowBytes, layout);
    }
    return true;
}

RowBand Band(std::uint32_t firstRow, std::uint32_t count, const std::vector<std::uint8_t>& buffer,
             std::size_t rowBytes, bool reversed) {
    const auto stride = static_cast<std::ptrdiff_t>(rowBytes);
    if (!reversed) return RowBand{firstRow, count, buffer.data(), stride};
    // The band starts at the last stored row and steps back: 3 rows of 100 bytes start at offset
    // 200 with stride -100, so rows 0, 1 and 2 lie at 200, 100 and 0.
    return RowBand{firstRow, count, buffer.data() + (count - 1) * rowBytes, -stride};
}

// Stored rows from the first on; `reversed` when they are upright bottom first, `mirrored`
// when each is upright right to left.
bool ReadForwards(const LibraryImage& image, const PictureLayout& layout, std::uint32_t rows,
                  bool reversed, bool mirrored, const std::function<bool(const RowBand&)>& take,
                  std::string& error) {
    std::vector<std::uint8_t> buffer;
    const std::uint32_t height = layout.height;
    if (!Allocate(buffer, std::uint64_t{rows} * layout.rowBytes, error)) return false;
    // Bottom first: the first stored band is the last output band, which may be short.
    std::uint32_t count = reversed && height % rows != 0 ? height % rows : rows;
    for (std::uint32_t stored = 0; stored < height; stored += count, count = rows) {
        count = std::min(count, height - stored);
        if (!ReadStored(image, layout, stored, count, buffer, error, mirrored)) return false;
        const std::uint32_t firstRow = reversed ? height - stored - count : stored;
        if (!take(Band(firstRow, count, buffer, layout.rowBytes, reversed))) return true;
    }
    return true;
}

// Upright bottom first, top band first: each band is a read further back.
bool ReadBackwards(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                   bool mirrored, const std::function<bool(const RowBand&)>& take,
                   std::string& error) {
    const std::uint32_t height = layout.height;
    std::uint64_t rows =
        std::max<std::uint64_t>(plan.rowsPerBand, plan.backwardBytes / layout.rowBytes);
    rows = std::min<std::uint64_t>(rows, height);
    // Whole multiples of the band, so that the bands stay aligned as the plan says.
    rows = std::max<std::uint64_t>(plan.rowsPerBand, rows / plan.rowsPerBand * plan.rowsPerBand);
    const auto bandRows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, height));
    std::vector<std::uint8_t> buffer;
    if (!Allocate(buffer, std::uint64_t{bandRows} * layout.rowBytes, error)) return false;
    for (std::uint32_t top = 0; top < height; top += bandRows) {
        const std::uint32_t count = std::min(bandRows, height - top);
        if (!ReadStored(image, layout, height - top - count, count, buffer, error, mirrored)) {
            return false;
        }
        if (!take(Band(top, count, buffer, layout.rowBytes, true))) return true;
    }
    return true;
}

// Turned orientations: the stored lines are the picture's columns. The picture is made a
// pass at a time, each pass a band of up to turnedBandBytes of output rows, for which every
// stored line is read (from the first on, in pieces of up to storedPieceBytes) and its
// samples of the band's rows put in their column. Memory stays those two buffers whatever
// the picture's size; each pass after the first decodes the file again from its start.
constexpr std::uint64_t turnedBandBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t storedPieceBytes = std::uint64_t{8} << 20;

bool ReadTurned(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                std::uint8_t orientation, const std::function<bool(const RowBand&)>& take,
                std::string& error) {
    // As stored: layout.width lines (the picture's columns) of layout.height samples.
    const std::uint32_t lines = layout.width;
    const std::uint32_t samples = layout.height;
    const bool linesReversed = (orientation & originRight) != 0;  // the first is the last column
    const bool samplesReversed = (orientation & originBottom) != 0;  // the first is the last row
    std::size_t storedRowBytes = 0;
    if (ingr_get_layout(image.Handle(), layout.readFlags, nullptr, nullptr, nullptr, nullptr,
                        &storedRowBytes) != INGR_OK ||
        storedRowBytes == 0) {
        error = "the stored rows do not fit this machine's memory";
        return false;
    }
    const bool bits = layout.bitsPerSample == 1;
    const std::size_t pixelBytes = bits ? 0 : layout.rowBytes / layout.width;
    // Output rows per pass: whole bands, as the plan aligns them.
    std::uint64_t passRows = std::max<std::uint64_t>(1, turnedBandBytes / layout.rowBytes);
    passRows = std::max<std::uint64_t>(plan.rowsPerBand, passRows / plan.rowsPerBand * plan.rowsPerBand);
    passRows = std::min<std::uint64_t>(passRows, samples);
    const std::uint64_t pieceLines =
        std::clamp<std::uint64_t>(storedPieceBytes / storedRowBytes, 1, lines);
    std::vector<std::uint8_t> band, piece;
    if (!Allocate(band, passRows * layout.rowBytes, error) ||
        !Allocate(piece, pieceLines * storedRowBytes, error)) {
        return false;
    }
    for (std::uint32_t top = 0; top < samples; top += static_cast<std::uint32_t>(passRows)) {
        const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(passRows, samples - top));
        std::fill(band.begin(), band.end(), std::uint8_t{0});
        for (std::uint32_t first = 0; first < lines; first += static_cast<std::uint32_t>(pieceLines)) {
            const auto count =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(pieceLines, lines - first));
            ingr_error failure{};
            if (ingr_read_rows(image.Handle(), first, count, piece.data(), storedRowBytes,
                               layout.readFlags, &failure) != INGR_OK) {
                error = "cannot read rows " + std::to_string(first) + " to " +
                        std::to_string(first + count - 1) + ": " + RefusalText(failure);
                return false;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* line = piece.data() + std::size_t{i} * storedRowBytes;
                const std::uint32_t column = linesReversed ? lines - 1 - (first + i) : first + i;
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::uint32_t y = top + r;
                    const std::uint32_t x = samplesReversed ? samples - 1 - y : y;
                    std::uint8_t* row = band.data() + std::size_t{r} * layout.rowBytes;
                    if (bits) {
                        if (((line[x >> 3] >> (7 - (x & 7))) & 1u) != 0) {
                            row[column >> 3] = static_cast<std::uint8_t>(row[column >> 3] |
                                                                         (0x80u >> (column & 7)));
                        }
                    } else {
                        std::memcpy(row + std::size_t{column} * pixelBytes,
                                    line + std::size_t{x} * pixelBytes, pixelBytes);
                    }
                }
            }
        }
        for (std::uint32_t at = 0; at < rows; at += plan.rowsPerBand) {
            const std::uint32_t count = std::min(plan.rowsPerBand, rows - at);
            const RowBand out{top + at, count, band.data() + std::size_t{at} * layout.rowBytes,
                              static_cast<std::ptrdiff_t>(layout.rowBytes)};
            if (!take(out)) return true;
        }
    }
    return true;
}

}  // namespace

bool ReadRowBands(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                  const std::function<bool(const RowBand&)>& take, std::string& error) {
    if (layout.height == 0 || plan.rowsPerBand == 0) return true;
    const std::uint8_t orientation = image.Info().orientation;
    // Stored order, and an unknown orientation, which is read as stored.
    if (!layout.upright || orientation == orientationTopFirst || orientation > highestOrientation) {
        return ReadForwards(image, layout, plan.rowsPerBand, false, false, take, error);
    }
    if ((orientation & linesAreRows) != 0) {
        const bool mirrored = (orientation & originRight) != 0;
        if ((orientation & originBottom) == 0) {
            return ReadForwards(image, layout, plan.rowsPerBand, false, mirrored, take, error);
        }
        if (plan.order == BandOrder::any) {
            return ReadForwards(image, layout, plan.rowsPerBand, true, mirrored, take, error);
        }
        return ReadBackwards(image, layout, plan, mirrored, take, error);
    }
    return ReadTurned(image, layout, plan, orientation, take, error);
}

}  // namespace ingrconvert
