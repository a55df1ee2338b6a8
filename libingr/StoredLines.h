// The stored lines of an image, one at a time in any order, as the line decoders deliver
// them (LineDecoder.h gives the layout): what every pixel read of the library pulls from.
// Untiled images keep one decoder going between calls; tiled images keep one row of tiles.
#ifndef INGR_LIBRARY_STORED_LINES_H
#define INGR_LIBRARY_STORED_LINES_H

#include <cstddef>
#include <cstdint>

#include "DamageLog.h"
#include "core/format/ReadStatus.h"

namespace qz::library {

class StoredLines {
public:
    StoredLines(const StoredLines&) = delete;
    StoredLines& operator=(const StoredLines&) = delete;
    virtual ~StoredLines() = default;

    // Writes stored line `row` (below the image's height) into `destination`, LineBytes
    // of the image's shape. The line after the one read last costs only itself. Damage that
    // shows on the way goes into `damage`, and the line counts there too. ok, or
    // outOfMemory when working memory cannot be obtained (then nothing is counted).
    virtual ReadStatus ReadLine(std::uint32_t row, std::uint8_t* destination,
                                DamageLog& damage) = 0;
    // Lines first to first + count - 1 (within the image) into rows of `destination`,
    // `stride` bytes apart, as ReadLine would write them one by one.
    virtual ReadStatus ReadLines(std::uint32_t first, std::uint32_t count,
                                 std::uint8_t* destination, std::size_t stride, DamageLog& damage) {
        for (std::uint32_t line = 0; line < count; ++line) {
            const ReadStatus status = ReadLine(first + line, destination + line * stride, damage);
            if (status != ReadStatus::ok) return status;
        }
        return ReadStatus::ok;
    }

protected:
    StoredLines() = default;
};

}  // namespace qz::library

#endif
