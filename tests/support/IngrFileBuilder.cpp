/*
 * Lays out Intergraph headers and tile directories as bytes, low byte first whatever the host's
 * order. The functions ending in At write at a fixed offset, the other Put functions append, and
 * both builders start from a zero-filled block so that fields left unset read as 0.
 * ConsecutiveTileEntries works out the offsets that BuildTileDirectory then writes.
 */
#include "IngrFileBuilder.h"

#include <stdexcept>

#include "core/format/HeaderFields.h"
#include "core/format/IngrTileDirectory.h"

namespace qztest {

void PutLE16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLE32(Bytes& bytes, std::uint32_t value) {
    PutLE16(bytes, static_cast<std::uint16_t>(value));
    PutLE16(bytes, static_cast<std::uint16_t>(value >> 16));
}

void PutLE16At(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // A write past the end extends the vector with zeros instead of failing.
    if (bytes.size() < offset + 2) bytes.resize(offset + 2);
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLE32At(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    PutLE16At(bytes, offset, static_cast<std::uint16_t>(value));
    PutLE16At(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::size_t IngrFileBuilder::HeaderLength() const {
    // 0x00FE gives 2 * (254 + 2) = 512, 0x01FE gives 1024 and 0x02FE gives 1536. Other low bytes
    // and negative values fall back to 1024.
    if ((wordsToFollow & 0xFF) == 0xFE && wordsToFollow >= 0) {
        return 2 * (static_cast<std::size_t>(wordsToFollow) + 2);
    }
    return 1024;
}

Bytes IngrFileBuilder::Build() const {
    // Two blocks are laid out even for a one-block header, because the colour table type is
    // written into block 2 regardless; the later resize cuts it off again.
    Bytes file(HeaderLength() < 1024 ? 1024 : HeaderLength(), 0);
    namespace block1 = qz::headerBlock1;
    PutLE16At(file, block1::headerType, headerType);
    PutLE16At(file, block1::wordsToFollow, static_cast<std::uint16_t>(wordsToFollow));
    PutLE16At(file, block1::dataTypeCode, dataTypeCode);
    PutLE32At(file, block1::pixelsPerLine, pixelsPerLine);
    PutLE32At(file, block1::numberOfLines, numberOfLines);
    PutLE16At(file, block1::deviceResolution, static_cast<std::uint16_t>(deviceResolution));
    file[block1::scanlineOrientation] = scanlineOrientation;
    PutLE16At(file, qz::headerBlockSize + qz::headerBlock2::colorTableType, colorTableType);
    // A one-block header puts the data where block 2 would start.
    file.resize(HeaderLength());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

Bytes BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                         const std::vector<TileEntryValues>& entries, std::uint16_t directoryId,
                         std::uint16_t directorySubId) {
    namespace field = qz::tileDirectoryField;
    Bytes directory(qz::tileDirectorySize, 0);
    PutLE16At(directory, field::directoryId, directoryId);
    PutLE16At(directory, field::directorySubId, directorySubId);
    PutLE16At(directory, field::tileDataTypeCode, tileDataTypeCode);
    PutLE32At(directory, field::tileSize, tileSize);
    // The directory already has its fixed length, so appending puts the entries right behind it,
    // 12 bytes each with a zero word in the middle.
    for (const TileEntryValues& entry : entries) {
        PutLE32(directory, entry.tileOffset);
        PutLE32(directory, 0);
        PutLE32(directory, entry.usedBytes);
    }
    return directory;
}

std::vector<TileEntryValues> ConsecutiveTileEntries(const std::vector<std::uint32_t>& storedSizes) {
    std::vector<TileEntryValues> entries;
    entries.reserve(storedSizes.size());
    // Offsets count from the start of the directory: its fixed part, then the entries.
    std::uint64_t offset =
        qz::tileDirectorySize + qz::tileEntrySize * std::uint64_t{storedSizes.size()};
    // Stored sizes 100 and 50 give the offsets 128 + 2 * 12 = 152 and 252.
    for (const std::uint32_t size : storedSizes) {
        // The sum is kept in 64 bits, so it is tested before it is narrowed and cannot wrap
        // unnoticed.
        if (offset > UINT32_MAX) throw std::length_error("tile data past 4 GiB");
        entries.push_back({static_cast<std::uint32_t>(offset), size});
        offset += size;
    }
    return entries;
}

}  // namespace qztest
