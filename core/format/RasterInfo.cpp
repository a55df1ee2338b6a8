// Reads the header of an Intergraph raster (the fields' places: HeaderFields.h): block 1,
// block 2 and the colour table behind it, and a tiled file's directory at the data offset
// (IngrTileDirectory.h).
#include "core/format/RasterInfo.h"

#include <algorithm>
#include <cstring>

#include "core/util/ByteOrder.h"
#include "core/format/IngrTileDirectory.h"

namespace qz {

namespace {

// Tiles of real files are a few hundred pixels wide; a side beyond this is damage.
constexpr std::uint32_t maxTileSize = 1u << 16;

HeaderRefusal Refuse(ReadStatus status, const char* field) {
    return HeaderRefusal{status, field, 0};
}

HeaderRefusal RefuseType(std::uint16_t code) {
    return HeaderRefusal{ReadStatus::unsupportedType, nullptr, code};
}

double LoadDouble(const std::uint8_t* p) {
    const std::uint64_t bits = LoadLE32(p) | (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float LoadFloat(const std::uint8_t* p) {
    const std::uint32_t bits = LoadLE32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A value stored in 8 bytes in the sample type of `traits`, at the front of those bytes.
double LoadSample(const std::uint8_t* p, const DataTypeTraits& traits) {
    const bool isSigned = traits.sampleFormat == SampleFormat::signedInteger;
    const bool isFloat = traits.sampleFormat == SampleFormat::floatingPoint;
    switch (traits.bitsPerSample) {
        case 16:
            if (isSigned) return static_cast<std::int16_t>(LoadLE16(p));
            return LoadLE16(p);
        case 32:
            if (isFloat) return static_cast<double>(LoadFloat(p));
            if (isSigned) return static_cast<std::int32_t>(LoadLE32(p));
            return LoadLE32(p);
        case 64:
            return LoadDouble(p);
        default:  // bilevel and 8-bit samples, colour ones included
            return p[0];
    }
}

bool IsIdentity(const double (&m)[16]) {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
    }
    return true;
}

bool IsAllZero(const double (&m)[16]) {
    return std::all_of(std::begin(m), std::end(m), [](double v) { return v == 0.0; });
}

// The library's reading of the device resolution: the filter's rule (a value below 0 is
// dots per inch, one above 0 hundredths of a millimetre per pixel), so that both faces
// tell one resolution, but 0 is "not given" rather than 200. Which sign means what is not
// established by any sample; the raw value stays in `header.deviceResolution`.
double DotsPerInch(std::int16_t deviceResolution) {
    if (deviceResolution < 0) return -static_cast<double>(deviceResolution);
    if (deviceResolution > 0) return 2540.0 / deviceResolution;
    return 0;
}

void TakeBlock1Fields(const std::uint8_t (&block)[headerBlockSize], RasterInfo& info) {
    for (std::size_t i = 0; i < headerBlock1::matrixEntries; ++i) {
        info.matrix[i] =
            LoadDouble(block + headerBlock1::matrix + headerBlock1::matrixEntryBytes * i);
    }
    info.matrixSet = !IsAllZero(info.matrix) && !IsIdentity(info.matrix);
    // Only 1 is known to announce line headers; any other value is read as none, and a
    // decoder that then meets a line header reports the lines as damaged.
    info.lineHeaders = block[headerBlock1::scannableFlag] == 1;
    info.version = block[headerBlock1::version];
    info.dotsPerInch = DotsPerInch(info.header.deviceResolution);
}

void TakeMinMax(const std::uint8_t (&block)[headerBlockSize], RasterInfo& info) {
    info.minimum = LoadSample(block + headerBlock1::minimum, *info.traits);
    info.maximum = LoadSample(block + headerBlock1::maximum, *info.traits);
    info.minMaxSet = info.minimum != 0 || info.maximum != 0;
}

// a * b, false when it does not fit in 64 bits.
bool MultiplyWithin(std::uint64_t a, std::uint64_t b, std::uint64_t& product) {
    if (b != 0 && a > UINT64_MAX / b) return false;
    product = a * b;
    return true;
}

HeaderRefusal CheckSize(const HeaderLimits& limits, RasterInfo& info) {
    const std::uint32_t width = info.header.pixelsPerLine;
    const std::uint32_t lines = info.header.numberOfLines;
    if (width == 0 || width > headerDimensionLimit)
        return Refuse(ReadStatus::badHeader, "pixelsPerLine");
    if (lines == 0 || lines > headerDimensionLimit)
        return Refuse(ReadStatus::badHeader, "numberOfLines");
    if (width > limits.maxWidth) return Refuse(ReadStatus::overLimit, "pixelsPerLine");
    if (lines > limits.maxHeight) return Refuse(ReadStatus::overLimit, "numberOfLines");
    return {};
}

HeaderRefusal CheckImageBytes(const HeaderLimits& limits, RasterInfo& info) {
    // Both dimensions are below 2^31 here, so only the factor of the sample can overflow.
    const std::uint64_t pixels =
        std::uint64_t{info.header.pixelsPerLine} * info.header.numberOfLines;
    std::uint64_t bits = 0;
    if (!MultiplyWithin(pixels, std::uint64_t{info.traits->bands} * info.traits->bitsPerSample,
                        bits)) {
        return Refuse(ReadStatus::overLimit, "imageBytes");
    }
    info.storedImageBytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
    if (info.storedImageBytes > limits.maxImageBytes) {
        return Refuse(ReadStatus::overLimit, "imageBytes");
    }
    return {};
}

bool IsReadableByLibrary(const DataTypeTraits* traits) {
    return traits != nullptr && traits->decoded;
}

// The fixed part of a tiled file's directory. Its ids (1 and 7) are not tested: the
// filter reads files whose ids differ, and the tiles' type and size catch a directory that
// is not one.
HeaderRefusal ReadTileDirectory(ByteStream& file, RasterInfo& info) {
    std::uint8_t bytes[tileDirectorySize] = {};
    file.Seek(info.dataOffset);
    // A file that ends inside the directory's fixed part cannot say what its tiles are.
    if (file.Read(bytes, sizeof bytes) != sizeof bytes) {
        return Refuse(ReadStatus::badHeader, "tileDirectory");
    }
    const IngrTileDirectory directory = ParseTileDirectory(bytes);
    info.tileDataTypeCode = directory.tileDataTypeCode;
    info.tileDirectoryWords = directory.wordsToFollow;
    const DataTypeTraits* tileTraits = FindDataType(directory.tileDataTypeCode);
    if (!IsReadableByLibrary(tileTraits) || tileTraits->tiled) {
        return RefuseType(directory.tileDataTypeCode);
    }
    info.traits = tileTraits;
    if (directory.tileSize == 0 || directory.tileSize > maxTileSize) {
        return Refuse(ReadStatus::badHeader, "tileSize");
    }
    info.tileSize = directory.tileSize;
    return {};
}

// Block 2 and the colour table behind it. A header of one block has neither: what follows
// block 1 there is raster data.
void ReadColourTable(ByteStream& file, RasterInfo& info) {
    if (info.dataOffset < colourTableOffset) return;
    std::uint8_t block2[headerBlockSize] = {};
    file.Seek(headerBlockSize);
    file.Read(block2, sizeof block2);
    info.colourTableType = ColorTableType(block2);
    info.declaredColourEntries = LoadLE32(block2 + headerBlock2::colourEntries);
    info.applicationPacketOffset = LoadLE32(block2 + headerBlock2::applicationPacketOffset);
    info.applicationPacketLength = LoadLE32(block2 + headerBlock2::applicationPacketLength);

    std::uint64_t entryBytes = 0;
    std::uint64_t entries = 0;
    if (info.colourTableType == colourTableEnvironV) {
        entryBytes = environVEntryBytes;
        entries = info.declaredColourEntries;
    } else if (info.colourTableType == colourTableIgds) {
        // No sample holds an IGDS table: its layout is taken from a description of the
        // format.
        entryBytes = igdsEntryBytes;
        entries = igdsEntries;
    } else {
        return;  // no table, or one of a kind nobody describes
    }
    // The table lies in the header. A count that runs past the data (and so, the data
    // offset being checked, past the file too) is cut to the entries the header holds: the
    // pixels do not depend on it, and a refusal would hide a picture that reads well. The
    // declared count stays in `declaredColourEntries` for a host that wants to say so.
    entries = std::min(entries, (info.dataOffset - colourTableOffset) / entryBytes);
    if (entries == 0) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entries * entryBytes));
    file.Seek(colourTableOffset);
    const std::size_t got = file.Read(bytes.data(), bytes.size());
    entries = got / entryBytes;
    info.colourTable.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < info.colourTable.size(); ++i) {
        const std::uint8_t* entry = bytes.data() + i * entryBytes;
        RgbEntry& rgb = info.colourTable[i];
        if (entryBytes == environVEntryBytes) {
            // The high byte of each colour word. Entries are taken in stored order; the slot
            // equals it in every sample.
            rgb =
                RgbEntry{entry[environVRed + 1], entry[environVGreen + 1], entry[environVBlue + 1]};
        } else {
            rgb = RgbEntry{entry[0], entry[1], entry[2]};
        }
    }
}

// The JPEG quality of a file of JPEG tiles, from the application packets block 2 points to,
// one after another inside the header. Without a JPEG packet, the quality is that of every
// real file, 30.
void ReadJpegQuality(ByteStream& file, RasterInfo& info) {
    constexpr std::uint64_t packetHeaderBytes = applicationPacket::headerBytes;
    constexpr std::uint64_t jpegPacketBytes = applicationPacket::jpegQuality + 2;
    info.jpegQuality = defaultJpegQuality;
    info.jpegQualityStored = false;
    std::uint64_t at = info.applicationPacketOffset;
    // Each packet moves on by at least its 8 header bytes, so the walk ends within the header.
    while (at != 0 && at + packetHeaderBytes <= info.dataOffset) {
        std::uint8_t packet[jpegPacketBytes] = {};
        file.Seek(at, sizeof packet);
        const std::size_t got = file.Read(packet, sizeof packet);
        if (got < packetHeaderBytes) return;
        const std::uint16_t type = LoadLE16(packet + applicationPacket::type);
        const std::uint16_t subType = LoadLE16(packet + applicationPacket::subType);
        const std::uint32_t remaining = LoadLE32(packet + applicationPacket::remainingBytes);
        if (type == applicationPacket::jpegType && subType == applicationPacket::jpegSubType) {
            if (remaining < 4 || got < jpegPacketBytes || at + jpegPacketBytes > info.dataOffset) {
                return;  // a JPEG packet too short to hold its quality: the default stands
            }
            info.jpegQuality = LoadLE16(packet + applicationPacket::jpegQuality);
            info.jpegQualityStored = true;
            return;
        }
        at += packetHeaderBytes + remaining;
    }
}

}  // namespace

HeaderRefusal ReadRasterInfo(ByteStream& file, const HeaderLimits& limits, RasterInfo& info) {
    info = RasterInfo{};
    std::uint8_t block1[headerBlockSize] = {};
    file.Seek(0);
    file.Read(block1, sizeof block1);  // a short file reads as zeros past its end
    info.header = ParseHeaderBlock1(block1);
    if (!HasReadableHeaderWords(info.header)) return Refuse(ReadStatus::notIngr, nullptr);
    info.dataOffset = static_cast<std::uint64_t>(DataOffset(info.header.wordsToFollow));
    // A file that ends inside its header has lost the blocks the header promises: nothing
    // of it can be trusted. One that ends right behind its header (its data wholly gone) is
    // taken: the header is whole, and the reads report the missing lines as damage, which
    // tells someone who checks an archive more than a refusal would.
    if (info.dataOffset > file.Size()) return Refuse(ReadStatus::badHeader, "wordsToFollow");
    TakeBlock1Fields(block1, info);

    const std::uint16_t code = info.header.dataTypeCode;
    info.traits = FindDataType(code);
    info.tileDataTypeCode = code;
    if (!IsReadableByLibrary(info.traits)) return RefuseType(code);
    if (info.traits->untiledNotReadBecause != nullptr) return RefuseType(code);
    if (const HeaderRefusal refusal = CheckSize(limits, info); refusal.status != ReadStatus::ok) {
        return refusal;
    }
    if (info.traits->tiled) {
        if (const HeaderRefusal refusal = ReadTileDirectory(file, info);
            refusal.status != ReadStatus::ok) {
            return refusal;
        }
    }
    if (const HeaderRefusal refusal = CheckImageBytes(limits, info);
        refusal.status != ReadStatus::ok) {
        return refusal;
    }
    TakeMinMax(block1, info);
    ReadColourTable(file, info);
    if (IsJpegTileType(info.tileDataTypeCode)) ReadJpegQuality(file, info);
    return {};
}

}  // namespace qz
