#include "core/format/IngrTileDirectory.h"

#include "core/util/ByteOrder.h"

namespace qz {

IngrTileDirectory ParseTileDirectory(const std::uint8_t (&directory)[tileDirectorySize]) {
    IngrTileDirectory parsed;
    parsed.directoryId = LoadLE16(directory + 0);
    parsed.directorySubId = LoadLE16(directory + 2);
    parsed.wordsToFollow = LoadLE32(directory + 4);
    parsed.tileDataTypeCode = LoadLE16(directory + 18);
    parsed.tileSize = LoadLE32(directory + 120);
    return parsed;
}

IngrTileEntry ParseTileEntry(const std::uint8_t* entry) {
    return IngrTileEntry{LoadLE32(entry + 0), LoadLE32(entry + 8)};
}

}  // namespace qz
