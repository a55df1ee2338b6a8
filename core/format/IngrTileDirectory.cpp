/*
 * Picks the fields a read needs out of the directory's fixed part and its entries, without judging
 * their values.
 */
#include "core/format/IngrTileDirectory.h"

#include "core/util/ByteOrder.h"

namespace qz {

IngrTileDirectory ParseTileDirectory(const std::uint8_t (&directory)[tileDirectorySize]) {
    IngrTileDirectory parsed;
    parsed.directoryId = LoadLE16(directory + tileDirectoryField::directoryId);
    parsed.directorySubId = LoadLE16(directory + tileDirectoryField::directorySubId);
    parsed.wordsToFollow = LoadLE32(directory + tileDirectoryField::wordsToFollow);
    parsed.tileDataTypeCode = LoadLE16(directory + tileDirectoryField::tileDataTypeCode);
    parsed.tileSize = LoadLE32(directory + tileDirectoryField::tileSize);
    return parsed;
}

// `entry` must point at 12 readable bytes, as the last field taken is a u32 at offset 8. The
// allocated size at offset 4 is skipped.
IngrTileEntry ParseTileEntry(const std::uint8_t* entry) {
    return IngrTileEntry{LoadLE32(entry + tileEntryField::tileOffset),
                         LoadLE32(entry + tileEntryField::usedBytes)};
}

}  // namespace qz
