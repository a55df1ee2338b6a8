/*
 * Hands a picture's rows to a callback in bands, choosing a way to read by the stored orientation
 * and the order the plan asks for. The buffer belongs to the read, so a band's pointer is good
 * only during the take call. A take that returns false stops the reading, yet the result is still
 * true: false means a failed allocation or library read, and the taker has to remember its own
 * failure.
 */
#include "RowBands.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ingrconvert {

namespace {

constexpr std::uint8_t orientationTopFirst = 4;
constexpr std::uint8_t orientationBottomFirst = 6;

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

// Here first counts rows as they are stored, not output rows, and count must be at least 1 for the
// range in the message to hold.
bool ReadStored(const LibraryImage& image, const PictureLayout& layout, std::uint32_t first,
                std::uint32_t count, std::vector<std::uint8_t>& buffer, std::string& error) {
    ingr_error failure{};
    if (ingr_read_rows(image.Handle(), first, count, buffer.data(), layout.rowBytes,
                       layout.readFlags, &failure) != INGR_OK) {
        error = "cannot read rows " + std::to_string(first) + " to " +
                std::to_string(first + count - 1) + ": " + RefusalText(failure);
        return false;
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

// Stored rows from the first on; `reversed` when they are upright bottom first.
bool ReadForwards(const LibraryImage& image, const PictureLayout& layout, std::uint32_t rows,
                  bool reversed, const std::function<bool(const RowBand&)>& take,
                  std::string& error) {
    std::vector<std::uint8_t> buffer;
    const std::uint32_t height = layout.height;
    if (!Allocate(buffer, std::uint64_t{rows} * layout.rowBytes, error)) return false;
    // Bottom first: the first stored band is the last output band, which may be short.
    std::uint32_t count = reversed && height % rows != 0 ? height % rows : rows;
    // Reversed, with height 10 and rows 4, the reads take 2, 4 and 4 stored rows and give firstRow
    // 8, 4 and 0. Each firstRow is thus a multiple of rows, which the TIFF writer needs to derive
    // its strip number. The step adds the old count before resetting it.
    for (std::uint32_t stored = 0; stored < height; stored += count, count = rows) {
        count = std::min(count, height - stored);
        if (!ReadStored(image, layout, stored, count, buffer, error)) return false;
        const std::uint32_t firstRow = reversed ? height - stored - count : stored;
        if (!take(Band(firstRow, count, buffer, layout.rowBytes, reversed))) return true;
    }
    return true;
}

// Upright bottom first, top band first: each band is a read further back.
bool ReadBackwards(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                   const std::function<bool(const RowBand&)>& take, std::string& error) {
    const std::uint32_t height = layout.height;
    // A read takes as many rows as backwardBytes holds, but at least one band: with 16-row bands
    // and room for 100 rows it takes 96. A band passed on may therefore be larger than
    // rowsPerBand, and the taker must go by rowCount.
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
        // Output rows counted from the top lie at the end of the stored ones: with height 100 and
        // 48-row reads, top 0 reads stored rows 52 to 99 and top 96 reads rows 0 to 3.
        if (!ReadStored(image, layout, height - top - count, count, buffer, error)) return false;
        if (!take(Band(top, count, buffer, layout.rowBytes, true))) return true;
    }
    return true;
}

// The library turns the picture upright into one buffer, so this path needs memory for the entire
// image; the bands are slices of that buffer and nothing is copied.
bool ReadWhole(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
               const std::function<bool(const RowBand&)>& take, std::string& error) {
    std::vector<std::uint8_t> buffer;
    if (!Allocate(buffer, std::uint64_t{layout.height} * layout.rowBytes, error)) return false;
    ingr_error failure{};
    if (ingr_read_image(image.Handle(), buffer.data(), layout.rowBytes,
                        layout.readFlags | INGR_READ_UPRIGHT, &failure) != INGR_OK) {
        error = "cannot read the image: " + RefusalText(failure);
        return false;
    }
    for (std::uint32_t top = 0; top < layout.height; top += plan.rowsPerBand) {
        const std::uint32_t count = std::min(plan.rowsPerBand, layout.height - top);
        const RowBand band{top, count, buffer.data() + std::size_t{top} * layout.rowBytes,
                           static_cast<std::ptrdiff_t>(layout.rowBytes)};
        if (!take(band)) return true;
    }
    return true;
}

}  // namespace

bool ReadRowBands(const LibraryImage& image, const PictureLayout& layout, const BandPlan& plan,
                  const std::function<bool(const RowBand&)>& take, std::string& error) {
    // Nothing to read counts as success, without a call to take. A zero rowsPerBand must stop
    // here, because the paths below divide by it or step by it.
    if (layout.height == 0 || plan.rowsPerBand == 0) return true;
    const std::uint8_t orientation = image.Info().orientation;
    // A layout that is not upright gets its rows in stored order, whatever the orientation.
    if (!layout.upright || orientation == orientationTopFirst) {
        return ReadForwards(image, layout, plan.rowsPerBand, false, take, error);
    }
    if (orientation == orientationBottomFirst) {
        // Forward reading is possible when the taker accepts the last output band first.
        if (plan.order == BandOrder::any) {
            return ReadForwards(image, layout, plan.rowsPerBand, true, take, error);
        }
        return ReadBackwards(image, layout, plan, take, error);
    }
    return ReadWhole(image, layout, plan, take, error);
}

}  // namespace ingrconvert
