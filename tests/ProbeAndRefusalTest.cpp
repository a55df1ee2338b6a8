// The probe and the read judge files on the same header words; the read's refusals leave
// every result variable untouched and the file closed.
#include <gtest/gtest.h>

#include "CountingMemory.h"
#include "ReadHelpers.h"

namespace {

using qztest::Bytes;
using qztest::IngrFileBuilder;

// A small file that is complete for type 2: 4 by 2 pixels and 8 data bytes. Tests change one field
// at a time from here. The default of 0x01FE words gives a header of 2 * 510 + 4 = 1024 bytes.
IngrFileBuilder Header(std::uint16_t dataTypeCode, std::int16_t wordsToFollow = 0x01FE) {
    IngrFileBuilder builder;
    builder.dataTypeCode = dataTypeCode;
    builder.wordsToFollow = wordsToFollow;
    builder.pixelsPerLine = 4;
    builder.numberOfLines = 2;
    builder.data = Bytes(8, 7);
    return builder;
}

// The main header carries type 65, and the type of the tiles themselves stands in the directory
// that starts the data.
Bytes TiledFile(std::uint16_t id, std::uint16_t subId, std::uint16_t tileDataType) {
    IngrFileBuilder builder = Header(65);
    builder.data = qztest::BuildTileDirectory(tileDataType, 256, {{140, 0}}, id, subId);
    return builder.Build();
}

struct ProbeCase {
    const char* name;
    Bytes file;
    std::int32_t probe;
};

TEST(Probe, AnswersFromTheHeaderAndTheTileDirectory) {
    IngrFileBuilder wrongType = Header(2);
    wrongType.headerType = 0x4949;
    // 0x00FE words give 2 * 254 + 4 = 512 bytes, a single block.
    Bytes oneBlockHeader = Header(2, 0x00FE).Build();
    Bytes tiledHeaderOnly = Header(65).Build();
    // Cuts the file right behind its header, so the header is good but there is no directory to
    // read.
    tiledHeaderOnly.resize(1024);
    // The accepted word counts end in 0xFE and are positive as signed values; one more, one less
    // or a set top bit is refused. 0x0102 shows that the whole type word counts and not just its
    // low byte. Type 9 is accepted untiled but refused as the type of tiles.
    const ProbeCase cases[] = {
        {"empty file", {}, 0},
        {"one byte", {0x08}, 0},
        {"type 2", Header(2).Build(), 1},
        {"type 2, one header block", oneBlockHeader, 1},
        {"type 9", Header(9).Build(), 1},
        {"type 24", Header(24).Build(), 1},
        {"type 27", Header(27).Build(), 1},
        {"type 10", Header(10).Build(), 0},
        {"type 3", Header(3).Build(), 0},
        {"type 0x0102 is not type 2", Header(0x0102).Build(), 0},
        {"header type 0x4949", wrongType.Build(), 0},
        {"words to follow 0x01FF", Header(2, 0x01FF).Build(), 0},
        {"words to follow 0x01FD", Header(2, 0x01FD).Build(), 0},
        {"words to follow 0x80FE", Header(2, static_cast<std::int16_t>(0x80FE)).Build(), 0},
        {"words to follow 0xFFFE", Header(2, static_cast<std::int16_t>(0xFFFE)).Build(), 0},
        {"tiled, Group 4 tiles", TiledFile(1, 7, 24), 1},
        {"tiled, uncompressed tiles", TiledFile(1, 7, 2), 1},
        {"tiled, run-length tiles", TiledFile(1, 7, 9), 0},
        {"tiled, directory id 2", TiledFile(2, 7, 24), 0},
        {"tiled, directory sub-id 8", TiledFile(1, 8, 2), 0},
        {"tiled, file ends before the directory", tiledHeaderOnly, 0},
    };
    for (const ProbeCase& c : cases) {
        EXPECT_EQ(qztest::ProbeBytes(c.file), c.probe) << c.name;
    }
}

TEST(Probe, TiledDirectoryAtAnyHeaderLength) {
    // A header of three blocks: the directory starts at byte 1536.
    IngrFileBuilder builder = Header(65, 0x02FE);
    // No tiles are listed: the probe's answer must come from the directory's header alone.
    builder.data = qztest::BuildTileDirectory(24, 256, {});
    const Bytes file = builder.Build();
    EXPECT_EQ(qztest::ProbeBytes(file), 1);
    Bytes moved = file;
    // Changes the tile data type from 24 to 9 in place. The answer turning to 0 proves that the
    // directory was read at 1536 and not at a fixed 1024.
    qztest::PutLE16At(moved, 1536 + 18, 9);
    EXPECT_EQ(qztest::ProbeBytes(moved), 0);
}

TEST(Probe, CannotOpen) {
    const int openBefore = qztest::OpenFileCount();
    EXPECT_EQ(qztest::ProbePath(u"/nonexistent/qz/file.cit"), 0);
    EXPECT_EQ(qztest::ProbePath(u""), 0);
    // Spelled out unit by unit because 0xD800 is half of a surrogate pair, so the path has no
    // valid UTF-8 form.
    const char16_t unpaired[] = {u'/', u't', u'm', u'p', u'/', 0xD800, 0};
    EXPECT_EQ(qztest::ProbePath(unpaired), 0);
    // None of the failed probes may leave a file open.
    EXPECT_EQ(qztest::OpenFileCount(), openBefore);
    EXPECT_EQ(qzCanSave(), 0);
}

TEST(Read, RefusedFilesLeaveEveryResultUntouched) {
    IngrFileBuilder hugeWidth = Header(2);
    // The smallest width with the top bit set, which would be negative as a signed 32-bit number.
    hugeWidth.pixelsPerLine = 0x80000000u;
    IngrFileBuilder hugeLines = Header(2);
    hugeLines.numberOfLines = 0xFFFFFFFFu;
    IngrFileBuilder wrongType = Header(2);
    wrongType.headerType = 0x4949;
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"one byte", {0x08}},
        {"header type 0x4949", wrongType.Build()},
        {"data type 3", Header(3, 0x01FE).Build()},
        {"words to follow 0x01FD before the data type", Header(2, 0x01FD).Build()},
        {"words to follow 0x80FE", Header(2, static_cast<std::int16_t>(0x80FE)).Build()},
        {"words to follow 0xFFFE", Header(2, static_cast<std::int16_t>(0xFFFE)).Build()},
        {"data type 10", Header(10).Build()},
        {"width with the top bit set", hugeWidth.Build()},
        {"line count with the top bit set", hugeLines.Build()},
    };
    for (const Case& c : cases) {
        // Counted again for each case, so that a leaked file is reported under the case that
        // leaked it.
        const int openBefore = qztest::OpenFileCount();
        qztest::CountingMemory memory;
        const qztest::ReadOutcome outcome = qztest::ReadBytes(c.file, &memory);
        EXPECT_EQ(outcome.status, E_FAIL) << c.name;
        // The status alone is not enough: a caller may rely on its variables keeping their old
        // values after a refusal.
        EXPECT_TRUE(outcome.resultsUntouched) << c.name;
        EXPECT_EQ(qztest::OpenFileCount(), openBefore) << c.name;
        EXPECT_EQ(memory.Current().liveGlobalBlocks, 0) << c.name;
        EXPECT_EQ(memory.Current().liveBuffers, 0) << c.name;
    }
}

TEST(Read, PathsThatNameNoFile) {
    // A missing file, an empty path and a path that names a directory must all end in the same
    // way.
    for (const std::u16string& path : {std::u16string(u"/nonexistent/qz/file.cit"),
                                       std::u16string(u""), std::u16string(u"/tmp")}) {
        const qztest::ReadOutcome outcome = qztest::ReadPath(path);
        EXPECT_EQ(outcome.status, E_FAIL);
        EXPECT_TRUE(outcome.resultsUntouched);
    }
}

// Both sizes pass the top-bit check, but 70000 * 70000 is 4900000000 bytes, above 2^32. The status
// is E_OUTOFMEMORY and not E_FAIL, although the file holds just 8 data bytes, so the bitmap's size
// has to be judged before the missing data is.
TEST(Read, BitmapTooLargeForThirtyTwoBitsIsOutOfMemory) {
    IngrFileBuilder builder = Header(2);
    builder.pixelsPerLine = 70000;
    builder.numberOfLines = 70000;
    const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
    EXPECT_EQ(outcome.status, E_OUTOFMEMORY);
    EXPECT_TRUE(outcome.resultsUntouched);
}

}  // namespace
