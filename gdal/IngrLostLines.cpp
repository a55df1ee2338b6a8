/*
 * Tells whether a stored line came whole from a table of one state per line, filled as lines are
 * asked about. Lost makes the table and passes an unknown line to Learn, which reads the group of
 * lines around it and settles them all, so no line is read twice.
 */
#include "IngrLostLines.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Lines learnt per read: a few rows of the file at a time, packed for bilevel samples.
constexpr std::uint32_t kLinesPerRead = 64;

}  // namespace

IngrLostLines::IngrLostLines(IngrImagePtr image, const ingr_info& info)
    : image_(std::move(image)), info_(info) {}

bool IngrLostLines::Lost(std::uint32_t line) {
    if (line >= info_.height) {
        return false;
    }
    if (states_.empty()) {
        try {
            states_.assign(info_.height, unknown);
        } catch (const std::bad_alloc&) {
            // The table stays empty, so the line passes as whole and the next call tries again.
            return false;
        }
    }
    if (states_[line] == unknown) {
        Learn(line);
    }
    return states_[line] != whole;
}

void IngrLostLines::Learn(std::uint32_t line) {
    // Never across the end of a row of tiles: the lost lines of a read are then its last.
    std::uint32_t first = line / kLinesPerRead * kLinesPerRead;
    std::uint32_t end = std::min(info_.height, first + kLinesPerRead);
    if (info_.tile_size != 0) {
        const std::uint32_t rowStart = line / info_.tile_size * info_.tile_size;
        const std::uint32_t rowEnd =
            info_.height - rowStart > info_.tile_size ? rowStart + info_.tile_size : info_.height;
        first = std::max(first, rowStart);
        end = std::min(end, rowEnd);
    }
    const std::uint32_t count = end - first;
    std::size_t rowBytes = 0;
    ingr_damage before{};
    ingr_damage after{};
    bool read = image_ != nullptr &&
                ingr_get_layout(image_.get(), INGR_READ_PACKED_BITS, nullptr, nullptr, nullptr,
                                nullptr, &rowBytes) == INGR_OK &&
                ingr_get_damage(image_.get(), &before) == INGR_OK;
    if (read) {
        try {
            scratch_.resize(rowBytes * count);
        } catch (const std::bad_alloc&) {
            read = false;
        }
    }
    read = read &&
           ingr_read_rows(image_.get(), first, count, scratch_.data(), rowBytes,
                          INGR_READ_PACKED_BITS, nullptr) == INGR_OK &&
           ingr_get_damage(image_.get(), &after) == INGR_OK;
    // The counter runs on from read to read, hence the difference: 100 before and 140 after a read
    // of 64 lines mean 40 whole lines, then 24 lost. A failed read gives 0, so the whole group is
    // lost.
    const std::uint32_t wholeLines =
        read ? std::min(count, after.lines_decoded - before.lines_decoded) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        states_[first + i] = i < wholeLines ? whole : lost;
    }
}
