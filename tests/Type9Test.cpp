// Data type 9: bilevel run-length line records read into the white 8-bit bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>

#include "ReadHelpers.h"

namespace {

using qztest::Bytes;
using qztest::IngrFileBuilder;

// Feeds hand-written line records to the reader through an in-memory file and compares the
// returned bitmap byte by byte, padding included. Type9 puts record bytes behind a header and
// qztest::ReadBytes gives back a status, a description and a block. That block is a 40-byte
// header, a 1024-byte palette and the pixel rows, bottom line first, so pixels start at byte 1064.
// Small cases state their expected lines as literals, while the sample file is checked against
// ReferenceType9, a second decoder kept slow and plain so that it can be compared with the layout.
constexpr std::uint8_t B = 0;    // black
constexpr std::uint8_t W = 255;  // white, also the padding

IngrFileBuilder Type9(std::uint32_t width, std::uint32_t lines, Bytes data) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 9;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.data = std::move(data);
    return builder;
}

// Packs the words low byte first, as the records store them, so {0, 2} becomes the bytes 0, 0, 2,
// 0.
Bytes Words(std::initializer_list<std::uint16_t> words) {
    Bytes bytes;
    for (std::uint16_t word : words) qztest::PutLE16(bytes, word);
    return bytes;
}

std::string Show(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) text += std::to_string(b) + " ";
    return text;
}

// One file and the picture it must give. The number of imageLines entries is also the line count
// written to the header, so adding an entry makes the image taller even when data holds no record
// for it.
struct LineCase {
    const char* name;
    std::uint32_t width;
    // Kept as bytes and not words, so that a case can end the file in the middle of a word.
    Bytes data;
    std::vector<Bytes> imageLines;  // top line first, each with its padding
};

// Records are written as (word 1, n, word 3, runs...).
const LineCase lineCases[] = {
    {"one black run of 5", 7, Words({0, 2, 0, 5}), {{B, B, B, B, B, W, W, W}}},
    {"zero-length black run starts with white",
     6,
     Words({0, 4, 0, 0, 3, 2}),
     {{W, W, W, B, B, W, W, W}}},
    {"zero-length black run in the middle",
     7,
     Words({0, 6, 0, 2, 1, 0, 2, 1}),
     {{B, B, W, W, W, B, W, W}}},
    {"runs shorter than the line leave it white",
     5,
     Words({0, 3, 0, 1, 1}),
     {{B, W, W, W, W, W, W, W}}},
    {"n = 0 and n = 1 take three words each",
     3,
     qztest::Concat({Words({9, 0, 9}), Words({9, 1, 9}), Words({0, 2, 0, 2})}),
     {{W, W, W, W}, {W, W, W, W}, {B, B, W, W}}},
    {"words 1 and 3 do not place the line",
     2,
     qztest::Concat({Words({0xFFFF, 2, 7, 1}), Words({0, 4, 0xFFFF, 0, 1, 1})}),
     {{B, W, W, W}, {W, B, W, W}}},
    {"width 1 has three padding bytes", 1, Words({0, 2, 0, 1}), {{B, W, W, W}}},
    {"width 4 fills the whole row", 4, Words({0, 2, 0, 4}), {{B, B, B, B}}},
    // A run past the row's end is cut there; the runs behind it are read and draw nothing,
    // and the next record starts right behind them.
    {"run past the end is cut",
     5,
     qztest::Concat({Words({0, 6, 0, 3, 1, 9, 1, 2}), Words({0, 4, 0, 0, 2, 2})}),
     {{B, B, B, W, B, W, W, W}, {W, W, B, B, W, W, W, W}}},
    {"longest run at width 3",
     3,
     qztest::Concat({Words({0, 2, 0, 0xFFFF}), Words({0, 2, 0, 1})}),
     {{B, B, B, W}, {B, W, W, W}}},
    // The end of the file: missing bytes of a word read as 0, a lone last byte is its low
    // byte, and every record past the end reads n = 0.
    {"file ends inside the runs",
     8,
     qztest::Concat({Words({0, 5, 0, 2, 1}), Bytes{3}}),
     {{B, B, W, B, B, B, W, W}, {W, W, W, W, W, W, W, W}}},
    {"file ends inside the record head",
     4,
     qztest::Concat({Words({0, 2, 0, 1}), Bytes{0, 0, 2}}),
     {{B, W, W, W}, {W, W, W, W}}},
    {"huge n and the file ended",
     4,
     Words({0, 0xFFFF, 0, 1, 1, 1}),
     {{B, W, B, W}, {W, W, W, W}, {W, W, W, W}}},
};

TEST(Type9, LineRecords) {
    for (const LineCase& c : lineCases) {
        const auto lines = static_cast<std::uint32_t>(c.imageLines.size());
        const qztest::ReadOutcome outcome =
            qztest::ReadBytes(Type9(c.width, lines, c.data).Build());
        // The checks below take the block apart, so a failed read ends the whole test here and the
        // later cases do not run.
        ASSERT_EQ(outcome.status, S_OK) << c.name;
        const qztest::DibInfo info = qztest::ParseDib(outcome.block);
        EXPECT_EQ(info.width, static_cast<std::int32_t>(c.width)) << c.name;
        EXPECT_EQ(info.height, static_cast<std::int32_t>(lines)) << c.name;
        for (std::size_t line = 0; line < c.imageLines.size(); ++line) {
            // DibImageLine is asked by image line, top first, which matches the order of
            // imageLines and leaves the bottom-up storage out of the tables.
            const Bytes have = qztest::DibImageLine(outcome.block, line);
            EXPECT_EQ(have, c.imageLines[line])
                << c.name << ", line " << line << ": have " << Show(have) << "want "
                << Show(c.imageLines[line]);
        }
    }
}

TEST(Type9, BitmapShapeAndDescription) {
    // Two lines but a single record: the second line finds the file ended, reads n = 0 and stays
    // white.
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type9(5, 2, Words({0, 2, 0, 5})).Build());
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.description, u"Intergraph Type 9");
    const qztest::DibInfo info = qztest::ParseDib(outcome.block);
    EXPECT_EQ(info.bitCount, 8);
    // A width of 5 is padded to a row of 8 bytes, and two rows make 16.
    EXPECT_EQ(info.sizeImage, 16u);
    // 1064 is 40 header bytes plus 256 palette entries of 4 bytes. The size has to hold before the
    // iterators below may reach into the block.
    ASSERT_EQ(outcome.block.size(), 1064u + 16u);
    // Palette: entries 0 to 254 black, 255 white.
    EXPECT_EQ(Bytes(outcome.block.begin() + 40, outcome.block.begin() + 44), (Bytes{0, 0, 0, 0}));
    // Entry 254 is the last black one, at bytes 1056 to 1059; together with entry 255 it pins the
    // place where the palette changes.
    EXPECT_EQ(Bytes(outcome.block.begin() + 40 + 4 * 254, outcome.block.begin() + 40 + 4 * 255),
              (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(outcome.block.begin() + 40 + 4 * 255, outcome.block.begin() + 1064),
              (Bytes{255, 255, 255, 0}));
    // The first record is the top line, which is the last row in memory.
    EXPECT_EQ(qztest::DibRow(outcome.block, 1), (Bytes{B, B, B, B, B, W, W, W}));
    EXPECT_EQ(qztest::DibRow(outcome.block, 0), (Bytes{W, W, W, W, W, W, W, W}));
}

TEST(Type9, ImagesWithoutRecordsOrPixels) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t lines;
        std::uint16_t wordsToFollow;
    };
    const Case cases[] = {
        {"no lines", 5, 0, 0x01FE},
        {"no width", 0, 4, 0x01FE},
        {"data offset past the end", 6, 2, 0x0AFE},
    };
    for (const Case& c : cases) {
        // The record would draw three black pixels if it were read, so an all-white result also
        // shows that it was not used.
        IngrFileBuilder builder = Type9(c.width, c.lines, Words({0, 2, 0, 3}));
        builder.wordsToFollow = static_cast<std::int16_t>(c.wordsToFollow);
        Bytes file = builder.Build();
        // Leaves exactly 1024 bytes, while the header now places the data at 2 * (0x0AFE + 2) =
        // 5632. The default 0x01FE places it at 1024.
        if (c.wordsToFollow != 0x01FE) file.resize(1024);
        const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
        ASSERT_EQ(outcome.status, S_OK) << c.name;
        const qztest::DibInfo info = qztest::ParseDib(outcome.block);
        // Rounds the width up to a multiple of 4: 5 and 6 give 8, and 0 stays 0, so the image
        // without width has no pixel bytes although it has four lines.
        const std::size_t stride = (c.width + 3) / 4 * 4;
        EXPECT_EQ(info.sizeImage, stride * c.lines) << c.name;
        ASSERT_EQ(outcome.block.size(), 1064u + stride * c.lines) << c.name;
        // An empty range passes this check, so for the first two cases the size check above is the
        // one that counts.
        EXPECT_TRUE(std::all_of(outcome.block.begin() + 1064, outcome.block.end(),
                                [](std::uint8_t b) { return b == W; }))
            << c.name << ": the image is white all over";
    }
}

// The input has two records for three lines, so a read that gets its memory also has a line past
// the end of the file to fill.
TEST(Type9, EveryAllocationFailureIsHandled) {
    const int steps = qztest::ExpectEveryAllocationFailureHandled(
        Type9(7, 3, qztest::Concat({Words({0, 2, 0, 3}), Words({0, 3, 0, 1, 4})})).Build());
    EXPECT_EQ(steps, 2) << "a type 9 read allocates and locks its block, nothing else";
}

// The records decoded from the documented layout, one pixel at a time, as a reference.
Bytes ReferenceType9(const Bytes& file, std::size_t dataOffset, std::size_t width,
                     std::size_t lines, std::size_t stride) {
    // Starting from white leaves just the black runs to draw; padding and lines without a record
    // are then right already.
    Bytes pixels(stride * lines, W);
    std::size_t at = dataOffset;
    // Reads the next little-endian word. The position moves on by 2 even past the end, so after
    // the file has ended each further word is 0 and the loops below still finish.
    auto word = [&]() -> std::size_t {
        const std::size_t low = at < file.size() ? file[at] : 0;
        const std::size_t high = at + 1 < file.size() ? file[at + 1] : 0;
        at += 2;
        return low | high << 8;
    };
    for (std::size_t line = 0; line < lines; ++line) {
        word();
        const std::size_t n = word();
        word();
        std::size_t x = 0;
        // n counts word 3 as well as the runs, so there are n - 1 runs and n = 0 or 1 gives none.
        // Counting from 1 makes the odd runs black: n = 4 with runs 0, 3, 2 gives no black, three
        // white and two black pixels.
        for (std::size_t run = 1; run < n; ++run) {
            const std::size_t length = word();
            for (std::size_t i = 0; i < length; ++i, ++x) {
                if (run % 2 == 1 && x < width) pixels[(lines - 1 - line) * stride + x] = B;
            }
        }
    }
    return pixels;
}

TEST(Type9, SampleFile) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no sample folder";
    std::ifstream in(samples / "frmt09.cot", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header bytes are indexed directly below, so a missing or short file has to stop the test
    // first.
    ASSERT_GT(file.size(), 1024u);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.description, u"Intergraph Type 9");
    const qztest::DibInfo info = qztest::ParseDib(outcome.block);
    // The reference is computed with these sizes written out, so a different sample must fail here
    // and not in the pixel comparison.
    ASSERT_EQ(info.width, 189);
    ASSERT_EQ(info.height, 135);
    const auto wordsToFollow = static_cast<std::size_t>(file[2] | file[3] << 8);
    // The header word counts 16-bit words after the first two, hence the + 2 and the doubling to
    // bytes. 192 is 189 rounded up to a multiple of 4.
    const Bytes want = ReferenceType9(file, 2 * (wordsToFollow + 2), 189, 135, 192);
    const Bytes have(outcome.block.begin() + 1064, outcome.block.end());
    EXPECT_EQ(have, want);
    // A real drawing: both colours occur.
    EXPECT_GT(std::count(have.begin(), have.end(), B), 100);
    EXPECT_GT(std::count(have.begin(), have.end(), W), 100);
}

}  // namespace
