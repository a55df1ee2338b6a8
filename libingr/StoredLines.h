// The stored lines of an image, one at a time in any order, as the line decoders deliver
// them (LineDecoder.h gives the layout): what every pixel read of the library pulls from.
// Untiled images keep one decoder going between calls; tiled images keep one row of tiles.
#ifndef INGR_LIBRARY_STORED_LINES_H
#define INGR_LIBRARY_STORED_LINES_H

#include <cstddef>
#include <cstdint>

#include "DamageLog.h"
#include "ingr/ReadStatus.h"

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

protected:
    StoredLines() = default;
};

}  // namespace qz::library

#endif
