// ReadRasterInfo: every header field on the real samples, and each refusal on a built
// header.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "IngrFileBuilder.h"
#include "ReadHelpers.h"
#include "TiledFileBuilder.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"

namespace {

using qz::HeaderLimits;
using qz::HeaderRefusal;
using qz::RasterInfo;
using qz::ReadStatus;
using qztest::Bytes;

// Runs ReadRasterInfo over bytes held in memory, so samples and built headers take the same path.
// The stream is given the vector's address and size, so the bytes must outlive the call. With no
// limits argument, the defaults of HeaderLimits apply.
HeaderRefusal ReadInfo(const Bytes& bytes, RasterInfo& info, const HeaderLimits& limits = {}) {
    qz::MemoryByteStream stream(bytes.data(), bytes.size());
    return qz::ReadRasterInfo(stream, limits, info);
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    // Binary mode keeps Windows from translating line ends. If the file can't be opened, the
    // result is empty, which the reader refuses as notIngr, so a missing sample fails at the
    // caller's status check.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one sample must yield. dataType is the code in the file's header and tileType the code of
// the pixels themselves. They differ just for the tiled file: frmt09t.cot has 65 in its header, 9
// in its tiles and tileSize 128. An untiled file repeats its code and has tileSize 0.
struct SampleCase {
    const char* file;
    std::uint16_t dataType;
    std::uint16_t tileType;
    std::uint32_t tileSize;
    std::uint32_t width, height;
    std::uint8_t orientation;
    // Expected for the untiled run-length samples of types 9 and 10, but not for type 9 inside
    // tiles.
    bool lineHeaders;
    std::uint16_t colourTableType;
    std::size_t colourEntries;
    std::uint64_t dataOffset;
    double dotsPerInch;
};

TEST(RasterInfo, RealSamples) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no samples beside the project";
    const SampleCase cases[] = {
        {"frmt02.cot", 2, 2, 0, 200, 150, 4, false, 0, 0, 8704, 0},
        {"8bit_pal.cot", 2, 2, 0, 20, 20, 6, false, 2, 256, 10752, 129},
        {"8bit_rgb.cot", 28, 28, 0, 20, 20, 6, false, 0, 0, 9728, 129},
        {"uint32.cot", 4, 4, 0, 20, 20, 4, false, 0, 0, 1536, 2540},
        {"frmt09.cot", 9, 9, 0, 189, 135, 6, true, 2, 256, 10752, 0},
        {"frmt09t.cot", 65, 9, 128, 189, 135, 6, false, 2, 256, 10752, 0},
        {"frmt10.cot", 10, 10, 0, 150, 100, 4, true, 0, 0, 8704, 0},
        {"frmt24.cit", 24, 24, 0, 189, 135, 6, false, 2, 256, 10752, 0},
        {"frmt27.cot", 27, 27, 0, 150, 100, 4, false, 0, 0, 9728, 0},
        {"frmt28.cot", 28, 28, 0, 150, 100, 4, false, 0, 0, 9728, 0},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh object per sample, so a field the reader failed to set can't pass on the value
        // of the sample before.
        RasterInfo info;
        const HeaderRefusal refusal = ReadInfo(ReadWholeFile(samples / c.file), info);
        // ASSERT rather than EXPECT: after a refusal the other fields mean nothing. It leaves the
        // whole test, so the samples after a refused one go unchecked.
        ASSERT_EQ(refusal.status, ReadStatus::ok);
        EXPECT_EQ(info.header.dataTypeCode, c.dataType);
        EXPECT_EQ(info.tileDataTypeCode, c.tileType);
        // Must come before the next line, which dereferences the pointer. The traits describe the
        // tile type, not the header's code: for frmt09t.cot they carry 9, not 65.
        ASSERT_NE(info.traits, nullptr);
        EXPECT_EQ(info.traits->code, c.tileType);
        EXPECT_EQ(info.tileSize, c.tileSize);
        EXPECT_EQ(info.header.pixelsPerLine, c.width);
        EXPECT_EQ(info.header.numberOfLines, c.height);
        EXPECT_EQ(info.header.scanlineOrientation, c.orientation);
        EXPECT_EQ(info.lineHeaders, c.lineHeaders);
        EXPECT_EQ(info.colourTableType, c.colourTableType);
        EXPECT_EQ(info.colourTable.size(), c.colourEntries);
        EXPECT_EQ(info.dataOffset, c.dataOffset);
        // Allows a few units in the last place, since the resolution may be the result of a
        // floating-point calculation.
        EXPECT_DOUBLE_EQ(info.dotsPerInch, c.dotsPerInch);
        EXPECT_EQ(info.version, 3);
        // Only uint32.cot is georeferenced and stores a minimum and maximum; the others
        // hold zeros or the identity.
        const bool georeferenced = std::string(c.file) == "uint32.cot";
        EXPECT_EQ(info.matrixSet, georeferenced);
        EXPECT_EQ(info.minMaxSet, georeferenced);
    }
}

TEST(RasterInfo, SampleColourTables) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no samples beside the project";
    RasterInfo palette;
    ASSERT_EQ(ReadInfo(ReadWholeFile(samples / "8bit_pal.cot"), palette).status, ReadStatus::ok);
    // Stops the test before the loop would index past a shorter table.
    ASSERT_EQ(palette.colourTable.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        const qz::RgbEntry& e = palette.colourTable[i];
        // The palette is a grey ramp: entry i is (i, i, i). The unary plus in the message promotes
        // the 8-bit channels to int, so they print as numbers and not as characters.
        EXPECT_TRUE(e.red == i && e.green == i && e.blue == i)
            << "entry " << i << ": have (" << +e.red << ", " << +e.green << ", " << +e.blue << ")";
    }
    RasterInfo bilevel;
    ASSERT_EQ(ReadInfo(ReadWholeFile(samples / "frmt09.cot"), bilevel).status, ReadStatus::ok);
    // Bilevel pixels need just entries 0 and 1, though this file's table holds 256.
    ASSERT_GE(bilevel.colourTable.size(), 2u);
    const qz::RgbEntry black = bilevel.colourTable[0];
    const qz::RgbEntry white = bilevel.colourTable[1];
    EXPECT_TRUE(black.red == 0 && black.green == 0 && black.blue == 0);
    EXPECT_TRUE(white.red == 255 && white.green == 255 && white.blue == 255);
}

TEST(RasterInfo, SampleMatrixAndMinMax) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no samples beside the project";
    RasterInfo info;
    ASSERT_EQ(ReadInfo(ReadWholeFile(samples / "uint32.cot"), info).status, ReadStatus::ok);
    // The matrix is stored row by row, four values to a row, so the X translation is at index 3
    // and the Y translation at index 7. Exact comparison works because these whole numbers have
    // exact doubles.
    EXPECT_EQ(info.matrix[0], 60.0);  // pixel width
    EXPECT_EQ(info.matrix[1], 0.0);
    EXPECT_EQ(info.matrix[3], 440690.0);  // centre of the first stored pixel
    EXPECT_EQ(info.matrix[4], 0.0);
    EXPECT_EQ(info.matrix[5], 60.0);  // positive Y scale: y runs up
    EXPECT_EQ(info.matrix[7], 3751290.0);
    EXPECT_EQ(info.minimum, 74.0);
    EXPECT_EQ(info.maximum, 255.0);
    EXPECT_EQ(info.storedImageBytes, 20u * 20u * 4u);
}

// A built header, changed by one case.
struct BuiltCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing. The bytes are
    // built when the test runs the case, not when the table is initialised.
    Bytes (*make)();
    HeaderLimits limits;
    ReadStatus status;
    // Null where the refusal names no field: for notIngr, for unsupportedType and for ok.
    const char* field;           // expected field, or null
    std::uint16_t dataTypeCode;  // expected code for unsupportedType
};

// Sets no pixel data. The reader judges the header alone, so such a file can still be accepted, as
// the "header without data" case shows.
qztest::IngrFileBuilder Picture(std::uint16_t dataType, std::uint32_t width, std::uint32_t lines) {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = dataType;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    return builder;
}

// A header of type 65 whose data starts with a tile directory. The picture is 300 x 200, so colour
// tiles of 3 bytes per pixel make 180000 bytes, one more than the limit of 179999 in the table.
Bytes Tiled(std::uint16_t tileType, std::uint32_t tileSize) {
    qztest::IngrFileBuilder builder = Picture(65, 300, 200);
    builder.data = qztest::BuildTileDirectory(tileType, tileSize, {});
    return builder.Build();
}

// The values go in by position. Width and height have the same type, so swapping them would
// compile without complaint.
HeaderLimits Limits(std::uint32_t width, std::uint32_t height, std::uint64_t imageBytes) {
    return HeaderLimits{width, height, imageBytes};
}

const HeaderLimits defaults{};
// The smallest value that is negative as a signed 32-bit number. Dimensions with this bit are a
// badHeader, while 0x7FFFFFFF passes that check and gets as far as the image size.
constexpr std::uint32_t topBit = 0x80000000u;

// Limits are tested from both sides: 100 x 100 samples of 4 bytes are 40000 bytes, accepted at
// 40000 and refused at 39999. One-bit rows round up to whole bytes, so 9 pixels take 2 bytes and 8
// take 1. In the overflow case the pixel count is just under 2^62 and the sample size carries it
// past 2^64; with the limit at UINT64_MAX, a wrapped product would look acceptable.
const BuiltCase builtCases[] = {
    {"empty file", [] { return Bytes{}; }, defaults, ReadStatus::notIngr, nullptr, 0},
    {"header type 0x0907",
     [] {
         auto b = Picture(2, 10, 10);
         b.headerType = 0x0907;
         return b.Build();
     },
     defaults, ReadStatus::notIngr, nullptr, 0},
    {"words to follow 0x01FD",
     [] {
         auto b = Picture(2, 10, 10);
         // The header is 2 * (wordsToFollow + 2) bytes long. 0x01FD gives 1022, which is no
         // multiple of 512, whereas 0x01FE gives 1024 and is read.
         b.wordsToFollow = 0x01FD;
         return b.Build();
     },
     defaults, ReadStatus::notIngr, nullptr, 0},
    {"words to follow 0x80FE (negative)",
     [] {
         Bytes bytes = Picture(2, 10, 10).Build();
         // Patched into the finished bytes at offset 2. 0x80FE plus 2 is 0x8100 words, a whole
         // number of 512-byte blocks, so a check for whole blocks alone would let it through. As a
         // signed word it is -32514.
         qztest::PutLE16At(bytes, 2, 0x80FE);
         return bytes;
     },
     defaults, ReadStatus::notIngr, nullptr, 0},
    {"file ends inside its header",
     [] {
         auto b = Picture(2, 10, 10);
         b.wordsToFollow = 0x02FE;
         Bytes bytes = b.Build();
         // 0x02FE declares 1536 bytes, so the file is one byte short of its own header.
         bytes.resize(1535);
         return bytes;
     },
     defaults, ReadStatus::badHeader, "wordsToFollow", 0},
    {"unknown data type 7", [] { return Picture(7, 10, 10).Build(); }, defaults,
     ReadStatus::unsupportedType, nullptr, 7},
    {"JPEG grey", [] { return Picture(30, 10, 10).Build(); }, defaults, ReadStatus::unsupportedType,
     nullptr, 30},
    {"continuous tone", [] { return Picture(67, 10, 10).Build(); }, defaults,
     ReadStatus::unsupportedType, nullptr, 67},
    {"width 0", [] { return Picture(2, 0, 10).Build(); }, defaults, ReadStatus::badHeader,
     "pixelsPerLine", 0},
    {"width with the top bit", [] { return Picture(2, topBit, 10).Build(); }, defaults,
     ReadStatus::badHeader, "pixelsPerLine", 0},
    {"no lines", [] { return Picture(2, 10, 0).Build(); }, defaults, ReadStatus::badHeader,
     "numberOfLines", 0},
    {"lines with the top bit", [] { return Picture(2, 10, topBit | 5).Build(); }, defaults,
     ReadStatus::badHeader, "numberOfLines", 0},
    {"wider than the limit", [] { return Picture(2, 101, 10).Build(); }, Limits(100, 100, 1u << 20),
     ReadStatus::overLimit, "pixelsPerLine", 0},
    {"higher than the limit", [] { return Picture(2, 100, 101).Build(); },
     Limits(100, 100, 1u << 20), ReadStatus::overLimit, "numberOfLines", 0},
    {"32-bit samples one byte over", [] { return Picture(4, 100, 100).Build(); },
     Limits(100, 100, 39999), ReadStatus::overLimit, "imageBytes", 0},
    {"32-bit samples at the limit", [] { return Picture(4, 100, 100).Build(); },
     Limits(100, 100, 40000), ReadStatus::ok, nullptr, 0},
    {"bilevel counts bits: 9 pixels are 2 bytes", [] { return Picture(24, 9, 1).Build(); },
     Limits(100, 100, 1), ReadStatus::overLimit, "imageBytes", 0},
    {"bilevel counts bits: 8 pixels are 1 byte", [] { return Picture(24, 8, 1).Build(); },
     Limits(100, 100, 1), ReadStatus::ok, nullptr, 0},
    {"64-bit product overflows", [] { return Picture(6, 0x7FFFFFFF, 0x7FFFFFFF).Build(); },
     Limits(UINT32_MAX, UINT32_MAX, UINT64_MAX), ReadStatus::overLimit, "imageBytes", 0},
    {"colour tiles over the limit", [] { return Tiled(28, 64); }, Limits(1000, 1000, 179999),
     ReadStatus::overLimit, "imageBytes", 0},
    {"tiles of JPEG CMYK", [] { return Tiled(32, 64); }, defaults, ReadStatus::unsupportedType,
     nullptr, 32},
    {"tiles that are tiled", [] { return Tiled(65, 64); }, defaults, ReadStatus::unsupportedType,
     nullptr, 65},
    {"tile size 0", [] { return Tiled(24, 0); }, defaults, ReadStatus::badHeader, "tileSize", 0},
    {"tile size 2^17", [] { return Tiled(24, 1u << 17); }, defaults, ReadStatus::badHeader,
     "tileSize", 0},
    {"file ends inside the tile directory",
     [] {
         Bytes bytes = Tiled(24, 64);
         // The directory is the last thing in the file, so dropping one byte cuts it.
         bytes.resize(bytes.size() - 1);
         return bytes;
     },
     defaults, ReadStatus::badHeader, "tileDirectory", 0},
    {"run-length tiles", [] { return Tiled(9, 128); }, defaults, ReadStatus::ok, nullptr, 0},
    {"header without data", [] { return Picture(27, 10, 10).Build(); }, defaults, ReadStatus::ok,
     nullptr, 0},
};

TEST(RasterInfo, BuiltHeaders) {
    for (const BuiltCase& c : builtCases) {
        SCOPED_TRACE(c.name);
        RasterInfo info;
        const HeaderRefusal refusal = ReadInfo(c.make(), info, c.limits);
        EXPECT_EQ(refusal.status, c.status);
        // A null field becomes "(none)", because a std::string can't be made from null. Comparing
        // strings also compares the text and not the addresses of two literals.
        EXPECT_EQ(std::string(refusal.field ? refusal.field : "(none)"),
                  std::string(c.field ? c.field : "(none)"));
        if (c.status == ReadStatus::unsupportedType) {
            // For a tiled file this is the code of the tiles: 32 for the JPEG CMYK case, not the
            // header's 65.
            EXPECT_EQ(refusal.dataTypeCode, c.dataTypeCode);
        }
        if (c.status == ReadStatus::ok) {
            EXPECT_NE(info.traits, nullptr);
        }
    }
}

// The colour table a built header carries: its type, the count block 2 declares, the
// header's length (words to follow) and the entries read.
TEST(RasterInfo, ColourTableCountsAreCutToTheHeader) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint32_t declared;
        std::int16_t wordsToFollow;
        std::uint16_t typeRead;
        std::size_t entriesRead;
    };
    // The table starts at byte 1024 and may run to the header's end. 0x02FE gives a header of 1536
    // bytes, so 512 of room: 64 Environ-V entries of 8 bytes, or 170 whole IGDS entries of 3. IGDS
    // ignores the declared count, reading 256 entries where 0 are declared. An unknown type is
    // reported as it stands, with no entries.
    const Case cases[] = {
        {"Environ-V within the header", 2, 16, 0x02FE, 2, 16},
        {"Environ-V past the data", 2, 1000, 0x02FE, 2, 64},  // 512 bytes of room
        {"Environ-V count at 2^32 - 1", 2, UINT32_MAX, 0x02FE, 2, 64},
        {"Environ-V in a two-block header", 2, 256, 0x01FE, 2, 0},
        {"one-block header has no block 2", 2, 256, 0x00FE, 0, 0},
        {"IGDS, whole", 1, 0, 0x03FE, 1, 256},  // 1024 bytes of room
        {"IGDS, cut", 1, 0, 0x02FE, 1, 170},
        {"unknown table type", 5, 256, 0x03FE, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::IngrFileBuilder builder = Picture(2, 4, 4);
        builder.wordsToFollow = c.wordsToFollow;
        builder.colorTableType = c.type;
        Bytes bytes = builder.Build();
        // The count is at byte 24 of block 2. The size check keeps the write inside the file in
        // the one-block case.
        if (bytes.size() >= 1024) qztest::PutLE32At(bytes, 512 + 24, c.declared);
        // The table's bytes: entry i holds intensity i in each channel's high byte.
        for (std::size_t at = 1024; at + 8 <= bytes.size(); at += 8) {
            const auto i = static_cast<std::uint16_t>((at - 1024) / 8);
            // Starts at 1 because the channels are the second to fourth words of an entry; the
            // first is left as built.
            for (std::size_t word = 1; word < 4; ++word) {
                qztest::PutLE16At(bytes, at + 2 * word, static_cast<std::uint16_t>(i << 8));
            }
        }
        RasterInfo info;
        ASSERT_EQ(ReadInfo(bytes, info).status, ReadStatus::ok);
        EXPECT_EQ(info.colourTableType, c.typeRead);
        EXPECT_EQ(info.colourTable.size(), c.entriesRead);
        // The pattern fits 8-byte entries, so it says nothing about IGDS tables. The last entry
        // shows that reading kept in step to the end: with 64 entries it must hold 63.
        if (c.type == 2 && c.entriesRead > 0) {
            const qz::RgbEntry last = info.colourTable.back();
            EXPECT_EQ(last.red, c.entriesRead - 1);
            EXPECT_EQ(last.blue, c.entriesRead - 1);
        }
    }
}

#if defined(QZ_HAVE_JPEG)

// The JPEG quality of a JPEG-tiled file: the packet block 2 points to, followed past other
// applications' packets, never past the header; 30 wherever it is missing or cut short.
TEST(RasterInfo, JpegQualityFromTheApplicationPacket) {
    const auto file = [](std::uint16_t tileType) {
        // Type 30 is refused as a header's own type in builtCases but accepted here as the type of
        // tiles.
        qztest::TiledFileBuilder builder(16, 16, 16, tileType);
        builder.header.wordsToFollow = 0x02FE;  // header of three blocks: data at 1536
        builder.tiles[0].data = {0xFF, 0xD9};
        return builder.Build();
    };
    // Takes the file by value and returns the patched copy. The packet's offset goes to byte 28 of
    // block 2. Within the packet, the length at byte 4 counts the bytes after the first 8, and the
    // quality is at bytes 10 and 11, so a length under 4 doesn't reach it.
    const auto packet = [](Bytes bytes, std::size_t at, std::uint16_t type, std::uint16_t subType,
                           std::uint32_t remaining, std::uint16_t quality) {
        qztest::PutLE32At(bytes, 512 + 28, static_cast<std::uint32_t>(at));
        qztest::PutLE16At(bytes, at, type);
        qztest::PutLE16At(bytes, at + 2, subType);
        qztest::PutLE32At(bytes, at + 4, remaining);
        qztest::PutLE16At(bytes, at + 10, quality);
        return bytes;
    };
    const struct {
        const char* name;
        Bytes bytes;
        std::uint16_t quality;
        // Tells a stored quality of 30 from the fallback of 30.
        bool stored;
    } cases[] = {
        {"no packet", file(30), 30, false},
        {"a JPEG packet", packet(file(31), 1024, 2, 12, 32, 75), 75, true},
        {"a JPEG packet of quality 30", packet(file(30), 1100, 2, 12, 32, 30), 30, true},
        {"another application's packet first",
         [&] {
             Bytes bytes = packet(file(30), 1024, 2, 12, 32, 60);
             // Must be the second call, because each call redirects block 2's offset to its own
             // packet. In the reverse order the offset would lead straight to 1024 and the foreign
             // packet would never be stepped over.
             Bytes first = packet(bytes, 1000, 7, 1, 16, 0);  // 24 bytes: next at 1024
             return first;
         }(),
         60, true},
        {"another application's packet only", packet(file(30), 1024, 2, 11, 32, 60), 30, false},
        {"a packet claiming 4 GiB", packet(file(30), 1024, 1, 1, 0xFFFFFFF0u, 60), 30, false},
        {"a packet behind the header", packet(file(30), 1536, 2, 12, 32, 60), 30, false},
        {"a JPEG packet cut by the header's end", packet(file(30), 1526, 2, 12, 32, 60), 30, false},
        {"a JPEG packet too short for its quality", packet(file(30), 1024, 2, 12, 2, 60), 30,
         false},
    };
    // The refused packets sit at the edges. From 1526, the quality would lie at 1536, the first
    // byte behind the header. The length 0xFFFFFFF0 at 1024 would wrap in 32 bits to 1016, back
    // inside the header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RasterInfo info;
        ASSERT_EQ(ReadInfo(c.bytes, info).status, ReadStatus::ok);
        EXPECT_EQ(info.jpegQuality, c.quality);
        EXPECT_EQ(info.jpegQualityStored, c.stored);
    }
    // Other tiles carry no quality, whatever the header's packets hold.
    RasterInfo info;
    ASSERT_EQ(ReadInfo(packet(file(2), 1024, 2, 12, 32, 75), info).status, ReadStatus::ok);
    // 0 rather than the fallback of 30, even with a well-formed packet of quality 75 present.
    EXPECT_EQ(info.jpegQuality, 0);
}

#endif

}  // namespace
