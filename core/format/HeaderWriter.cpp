/*
 * Lays out in memory the header blocks and the tile directory of an Intergraph raster file, as
 * little-endian bytes. HeaderBytes settles how many blocks the colour table and JPEG packet need,
 * and BuildHeader sizes its buffer from the same answer, so contents for which it gives 0 must be
 * turned away before BuildHeader is called. Both builders fill their buffer with zeros first and
 * then store fields at fixed offsets, so whatever they skip reads as zero.
 */
#include "core/format/HeaderWriter.h"

#include <cstring>

#include "core/format/HeaderFields.h"
#include "core/format/IngrTileDirectory.h"
#include "core/util/ByteOrder.h"

namespace qz {

namespace {

namespace block1 = headerBlock1;
namespace packet = applicationPacket;

// Block 2's fields from the start of the header.
constexpr std::size_t offsetColourTableType = headerBlockSize + headerBlock2::colorTableType;
constexpr std::size_t offsetColourEntries = headerBlockSize + headerBlock2::colourEntries;
constexpr std::size_t offsetPacketOffset = headerBlockSize + headerBlock2::applicationPacketOffset;
constexpr std::size_t offsetPacketLength = headerBlockSize + headerBlock2::applicationPacketLength;
constexpr std::size_t jpegPacketBytes = 40;  // 8 bytes of packet header, 32 remaining
// The words to follow are a signed word: a header of at most 64 blocks.
constexpr std::uint64_t mostHeaderBytes = 64 * headerBlockSize;

// Takes the bits through memcpy, since reading a double through an integer pointer would break the
// aliasing rules, and stores the low half first to give eight little-endian bytes.
void StoreDouble(std::uint8_t* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreLE32(p, static_cast<std::uint32_t>(bits));
    StoreLE32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

// `value` cut to the range of an unsigned integer of `bits` bits (NaN as 0).
std::uint64_t UnsignedWithin(double value, unsigned bits) {
    // The double nearest to 2^64 - 1 is 2^64 itself, which no longer fits the integer, so for 64
    // bits the limit is the largest double below it, 2^64 - 2048.
    const double most =
        bits >= 64 ? 18446744073709549568.0 : static_cast<double>((std::uint64_t{1} << bits) - 1);
    // Written as a negation so that NaN, which fails every comparison, lands here together with
    // zero and the negatives.
    if (!(value > 0)) return 0;
    // The limit is tested before the cast because converting a double beyond the integer's range
    // is undefined. Fractions are dropped: for 8 bits 254.9 gives 254 and 300 gives 255.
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
            // Bilevel samples come here as well as 8-bit ones, so their values are cut to 0 to
            // 255, not to 0 or 1.
            p[0] = static_cast<std::uint8_t>(UnsignedWithin(value, 8));
            break;
    }
}

}  // namespace

std::uint64_t HeaderBytes(const HeaderContents& contents) {
    const std::uint64_t tableBytes = contents.colourTable.size() * environVEntryBytes +
                                     (contents.jpegPacket ? jpegPacketBytes : 0);
    // Rounds the table and packet up to whole blocks behind the two fixed ones: 256 colours and a
    // JPEG packet take 2048 + 40 = 2088 bytes, so 5 blocks more, 7 in all or 3584 bytes.
    const std::uint64_t blocks = 2 + (tableBytes + headerBlockSize - 1) / headerBlockSize;
    const std::uint64_t bytes = blocks * headerBlockSize;
    // 0 means that the contents do not fit a header, as with more than 3968 colours and no packet.
    return bytes <= mostHeaderBytes ? bytes : 0;
}

void BuildHeader(const HeaderContents& contents, WorkBytes& header) {
    const std::uint64_t headerBytes = HeaderBytes(contents);
    header.assign(static_cast<std::size_t>(headerBytes), 0);
    std::uint8_t* const h = &header.at(0);  // never empty: two blocks at least
    StoreLE16(h + block1::headerType, ingrHeaderType);
    // Counts the 16-bit words behind the first 4 bytes: 1024 bytes give 510, or 0x01FE. Each
    // further block adds 256 words, which leaves the low byte alone.
    StoreLE16(h + block1::wordsToFollow,
              static_cast<std::uint16_t>(headerBytes / 2 - 2));  // low byte 0xFE
    StoreLE16(h + block1::dataTypeCode, contents.dataTypeCode);
    for (std::size_t i = 0; i < block1::matrixEntries; ++i)
        StoreDouble(h + block1::matrix + block1::matrixEntryBytes * i, contents.matrix[i]);
    StoreLE32(h + block1::pixelsPerLine, contents.width);
    StoreLE32(h + block1::numberOfLines, contents.height);
    StoreLE16(h + block1::deviceResolution, static_cast<std::uint16_t>(contents.deviceResolution));
    h[block1::scanlineOrientation] = contents.orientation;
    h[block1::scannableFlag] = contents.lineHeaders ? 1 : 0;
    // Without sample traits the width of the values is unknown, so both fields stay zero.
    if (contents.minMaxSet && contents.sampleTraits != nullptr) {
        StoreSample(h + block1::minimum, contents.minimum, *contents.sampleTraits);
        StoreSample(h + block1::maximum, contents.maximum, *contents.sampleTraits);
    }
    h[block1::version] = writtenFileVersion;
    if (!contents.colourTable.empty()) {
        StoreLE16(h + offsetColourTableType, colourTableEnvironV);
        StoreLE32(h + offsetColourEntries, static_cast<std::uint32_t>(contents.colourTable.size()));
        for (std::size_t i = 0; i < contents.colourTable.size(); ++i) {
            std::uint8_t* entry = h + colourTableOffset + i * environVEntryBytes;
            const RgbEntry& rgb = contents.colourTable[i];
            // The slot is the entry's own index; the header's size limit keeps it well within 16
            // bits.
            StoreLE16(entry, static_cast<std::uint16_t>(i));
            StoreLE16(entry + environVRed, static_cast<std::uint16_t>(rgb.red << 8));
            StoreLE16(entry + environVGreen, static_cast<std::uint16_t>(rgb.green << 8));
            StoreLE16(entry + environVBlue, static_cast<std::uint16_t>(rgb.blue << 8));
        }
    }
    if (contents.jpegPacket) {
        // The packet follows the last colour entry directly, at 1024 without a table and at 3072
        // behind 256 colours. HeaderBytes counts the same sizes, so it ends inside the buffer.
        const std::size_t at = colourTableOffset + contents.colourTable.size() * environVEntryBytes;
        StoreLE32(h + offsetPacketOffset, static_cast<std::uint32_t>(at));
        StoreLE32(h + offsetPacketLength, static_cast<std::uint32_t>(jpegPacketBytes));
        StoreLE16(h + at + packet::type, packet::jpegType);
        StoreLE16(h + at + packet::subType, packet::jpegSubType);
        // Of these 32 bytes only the version and the quality are stored below; the other 28 keep
        // their zeros.
        StoreLE32(h + at + packet::remainingBytes,
                  static_cast<std::uint32_t>(jpegPacketBytes - packet::headerBytes));
        StoreLE16(h + at + packet::jpegVersion, 0);
        StoreLE16(h + at + packet::jpegQuality, contents.jpegQuality);
    }
}

std::uint64_t TileDirectoryBytes(std::uint64_t tiles) {
    return tileDirectorySize + tileEntrySize * tiles;
}

void BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                        const WorkVector<TileRecord>& records, WorkBytes& directory) {
    directory.assign(static_cast<std::size_t>(TileDirectoryBytes(records.size())), 0);
    std::uint8_t* const d = &directory.at(0);
    StoreLE16(d + tileDirectoryField::directoryId, tileDirectoryIdExpected);
    StoreLE16(d + tileDirectoryField::directorySubId, tileDirectorySubIdExpected);
    // The count leaves out the first 8 bytes of the directory and covers the tile entries too, so
    // it grows with the number of records.
    StoreLE32(d + tileDirectoryField::wordsToFollow,
              static_cast<std::uint32_t>((directory.size() - 8) / 2));
    StoreLE16(d + tileDirectoryField::tileDataTypeCode, tileDataTypeCode);
    StoreLE32(d + tileDirectoryField::tileSize, tileSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* entry = d + tileDirectorySize + i * tileEntrySize;
        StoreLE32(entry + tileEntryField::tileOffset, records[i].tileOffset);
        // Allocated and used sizes are written alike, so no tile claims spare room behind its
        // data.
        StoreLE32(entry + tileEntryField::allocatedBytes, records[i].usedBytes);
        StoreLE32(entry + tileEntryField::usedBytes, records[i].usedBytes);
    }
}

}  // namespace qz
