#include "IngrFileBuilder.h"

#include <stdexcept>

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
    if ((wordsToFollow & 0xFF) == 0xFE && wordsToFollow >= 0) {
        return 2 * (static_cast<std::size_t>(wordsToFollow) + 2);
    }
    return 1024;
}

Bytes IngrFileBuilder::Build() const {
    Bytes file(HeaderLength() < 1024 ? 1024 : HeaderLength(), 0);
    PutLE16At(file, 0, headerType);
    PutLE16At(file, 2, static_cast<std::uint16_t>(wordsToFollow));
    PutLE16At(file, 4, dataTypeCode);
    PutLE32At(file, 184, pixelsPerLine);
    PutLE32At(file, 188, numberOfLines);
    PutLE16At(file, 192, static_cast<std::uint16_t>(deviceResolution));
    file[194] = scanlineOrientation;
    PutLE16At(file, 512 + 20, colorTableType);
    // A one-block header puts the data where block 2 would start.
    file.resize(HeaderLength());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

Bytes BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                         const std::vector<TileEntryValues>& entries, std::uint16_t directoryId,
                         std::uint16_t directorySubId) {
    Bytes directory(128, 0);
    PutLE16At(directory, 0, directoryId);
    PutLE16At(directory, 2, directorySubId);
    PutLE16At(directory, 18, tileDataTypeCode);
    PutLE32At(directory, 120, tileSize);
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
    // Offsets count from the start of the directory: 128 fixed bytes, then 12 per entry.
    std::uint64_t offset = 128 + 12 * std::uint64_t{storedSizes.size()};
    for (const std::uint32_t size : storedSizes) {
        if (offset > UINT32_MAX) throw std::length_error("tile data past 4 GiB");
        entries.push_back({static_cast<std::uint32_t>(offset), size});
        offset += size;
    }
    return entries;
}

}  // namespace qztest
