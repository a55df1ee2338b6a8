#include "core/format/HeaderWriter.h"

#include <cstring>

#include "core/util/ByteOrder.h"
#include "core/format/IngrTileDirectory.h"

namespace qz {

namespace {

constexpr std::size_t offsetMatrix = 56;
constexpr std::size_t offsetWidth = 184;
constexpr std::size_t offsetHeight = 188;
constexpr std::size_t offsetDeviceResolution = 192;
constexpr std::size_t offsetOrientation = 194;
constexpr std::size_t offsetScannableFlag = 195;
constexpr std::size_t offsetMinimum = 492;
constexpr std::size_t offsetMaximum = 500;
constexpr std::size_t offsetVersion = 511;
constexpr std::size_t offsetColourTableType = headerBlockSize + 20;
constexpr std::size_t offsetColourEntries = headerBlockSize + 24;
constexpr std::size_t colourTableOffset = 2 * headerBlockSize;
constexpr std::size_t environVEntryBytes = 8;
constexpr std::uint16_t colourTableEnvironV = 2;
constexpr std::size_t offsetPacketOffset = headerBlockSize + 28;
constexpr std::size_t offsetPacketLength = headerBlockSize + 32;
constexpr std::size_t jpegPacketBytes = 40;  // 8 bytes of packet header, 32 remaining
// The words to follow are a signed word: a header of at most 64 blocks.
constexpr std::uint64_t mostHeaderBytes = 64 * headerBlockSize;

void StoreDouble(std::uint8_t* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreLE32(p, static_cast<std::uint32_t>(bits));
    StoreLE32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

// `value` cut to the range of an unsigned integer of `bits` bits (NaN as 0).
std::uint64_t UnsignedWithin(double value, unsigned bits) {
    const double most =
        bits >= 64 ? 18446744073709549568.0 : static_cast<double>((std::uint64_t{1} << bits) - 1);
    if (!(value > 0)) return 0;
    if (value >= most) return static_cast<std::uint64_t>(most);
    return static_cast<std::uint64_t>(value);
}

// `value` in the sample type of `traits`, at the front of 8 bytes (which hold zeros).
void StoreSample(std::uint8_t* p, double value, const DataTypeTraits& traits) {
    switch (traits.bitsPerSample) {
        case 16:
            StoreLE16(p, static_cast<std::uint16_t>(UnsignedWithin(value, 16)));
            break;
        case 32:
            if (traits.sampleFormat == SampleFormat::floatingPoint) {
                const float single = static_cast<float>(value);
                std::uint32_t bits;
                std::memcpy(&bits, &single, sizeof bits);
                StoreLE32(p, bits);
            } else {
                StoreLE32(p, static_cast<std::uint32_t>(UnsignedWithin(value, 32)));
            }
            break;
        case 64:
            StoreDouble(p, value);
            break;
        default:
            p[0] = static_cast<std::uint8_t>(UnsignedWithin(value, 8));
            break;
    }
}

}  // namespace

std::uint64_t HeaderBytes(const HeaderContents& contents) {
    const std::uint64_t tableBytes = contents.colourTable.size() * environVEntryBytes +
                                     (contents.jpegPacket ? jpegPacketBytes : 0);
    const std::uint64_t blocks = 2 + (tableBytes + headerBlockSize - 1) / headerBlockSize;
    const std::uint64_t bytes = blocks * headerBlockSize;
    return bytes <= mostHeaderBytes ? bytes : 0;
}

std::vector<std::uint8_t> BuildHeader(const HeaderContents& contents) {
    const std::uint64_t headerBytes = HeaderBytes(contents);
    std::vector<std::uint8_t> header(static_cast<std::size_t>(headerBytes), 0);
    std::uint8_t* const h = &header.at(0);  // never empty: two blocks at least
    StoreLE16(h, ingrHeaderType);
    StoreLE16(h + 2, static_cast<std::uint16_t>(headerBytes / 2 - 2));  // low byte 0xFE
    StoreLE16(h + 4, contents.dataTypeCode);
    for (std::size_t i = 0; i < 16; ++i) StoreDouble(h + offsetMatrix + 8 * i, contents.matrix[i]);
    StoreLE32(h + offsetWidth, contents.width);
    StoreLE32(h + offsetHeight, contents.height);
    StoreLE16(h + offsetDeviceResolution, static_cast<std::uint16_t>(contents.deviceResolution));
    h[offsetOrientation] = contents.orientation;
    h[offsetScannableFlag] = contents.lineHeaders ? 1 : 0;
    if (contents.minMaxSet && contents.sampleTraits != nullptr) {
        StoreSample(h + offsetMinimum, contents.minimum, *contents.sampleTraits);
        StoreSample(h + offsetMaximum, contents.maximum, *contents.sampleTraits);
    }
    h[offsetVersion] = writtenFileVersion;
    if (!contents.colourTable.empty()) {
        StoreLE16(h + offsetColourTableType, colourTableEnvironV);
        StoreLE32(h + offsetColourEntries, static_cast<std::uint32_t>(contents.colourTable.size()));
        for (std::size_t i = 0; i < contents.colourTable.size(); ++i) {
            std::uint8_t* entry = h + colourTableOffset + i * environVEntryBytes;
            const RgbEntry& rgb = contents.colourTable[i];
            StoreLE16(entry, static_cast<std::uint16_t>(i));
            StoreLE16(entry + 2, static_cast<std::uint16_t>(rgb.red << 8));
            StoreLE16(entry + 4, static_cast<std::uint16_t>(rgb.green << 8));
            StoreLE16(entry + 6, static_cast<std::uint16_t>(rgb.blue << 8));
        }
    }
    if (contents.jpegPacket) {
        const std::size_t at = colourTableOffset + contents.colourTable.size() * environVEntryBytes;
        StoreLE32(h + offsetPacketOffset, static_cast<std::uint32_t>(at));
        StoreLE32(h + offsetPacketLength, static_cast<std::uint32_t>(jpegPacketBytes));
        StoreLE16(h + at, 2);
        StoreLE16(h + at + 2, 12);
        StoreLE32(h + at + 4, static_cast<std::uint32_t>(jpegPacketBytes - 8));
        StoreLE16(h + at + 8, 0);
        StoreLE16(h + at + 10, contents.jpegQuality);
    }
    return header;
}

std::uint64_t TileDirectoryBytes(std::uint64_t tiles) {
    return tileDirectorySize + tileEntrySize * tiles;
}

std::vector<std::uint8_t> BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                                             const std::vector<TileRecord>& records) {
    std::vector<std::uint8_t> directory(
        static_cast<std::size_t>(TileDirectoryBytes(records.size())), 0);
    std::uint8_t* const d = &directory.at(0);
    StoreLE16(d, tileDirectoryIdExpected);
    StoreLE16(d + 2, tileDirectorySubIdExpected);
    StoreLE32(d + 4, static_cast<std::uint32_t>((directory.size() - 8) / 2));
    StoreLE16(d + 18, tileDataTypeCode);
    StoreLE32(d + 120, tileSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* entry = d + tileDirectorySize + i * tileEntrySize;
        StoreLE32(entry, records[i].tileOffset);
        StoreLE32(entry + 4, records[i].usedBytes);
        StoreLE32(entry + 8, records[i].usedBytes);
    }
    return directory;
}

}  // namespace qz
