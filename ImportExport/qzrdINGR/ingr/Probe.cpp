#include "Probe.h"

#include "ModuleDataTypes.h"
#include "core/format/DataTypes.h"
#include "core/format/IngrHeader.h"
#include "core/format/IngrTileDirectory.h"

namespace qz {

bool ProbeIngrFile(ByteStream& file) {
    std::uint8_t block[headerBlockSize] = {};
    file.Read(block, sizeof block);  // a short file leaves zeros, which fail the tests below
    const IngrHeader header = ParseHeaderBlock1(block);
    if (!HasReadableHeaderWords(header)) return false;
    if (header.dataTypeCode != dataTypeTiled) {
        return ModuleReadsDataType(header.dataTypeCode);
    }
    // Unlike the read, the probe also asks for the directory's identifying words.
    std::uint8_t directoryBytes[tileDirectorySize] = {};
    file.Seek(static_cast<std::uint64_t>(DataOffset(header.wordsToFollow)));
    file.Read(directoryBytes, sizeof directoryBytes);
    const IngrTileDirectory directory = ParseTileDirectory(directoryBytes);
    return directory.directoryId == tileDirectoryIdExpected &&
           directory.directorySubId == tileDirectorySubIdExpected &&
           ModuleReadsTileType(directory.tileDataTypeCode);
}

}  // namespace qz
