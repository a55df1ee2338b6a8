// The line decoders' options and layouts: the lenient reading (the filter module's), bilevel
// lines as bytes, colour blue first, supplied working buffers, and Group 4 lists that grow
// with the coded data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecodedLines.h"
#include "G4Encoder.h"
#include "IngrFileBuilder.h"
#include "core/codings/LineWindow.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/platform/ByteStream.h"

namespace qztest {
namespace {

Bytes Words(std::initializer_list<std::uint16_t> words) {
    Bytes bytes;
    for (std::uint16_t word : words) PutLE16(bytes, word);
    return bytes;
}

qz::LineOptions Lenient() {
    qz::LineOptions options;
    options.lenient = true;
    return options;
}

std::string Show(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) text += std::to_string(b) + ' ';
    return text;
}

TEST(LineDecoderOptions, LayoutsTheirCodingCannotGiveGetNoDecoder) {
    struct Case {
        std::uint16_t code;
        bool bilevelBytes;
        bool blueFirst;
        bool made;
    };
    const Case cases[] = {
        {9, true, false, true},   {27, false, true, true},  {24, true, false, false},
        {2, true, false, false},  {28, false, true, false}, {29, false, true, false},
    };
    for (const Case& c : cases) {
        qz::LineShape shape{c.code, 8, 1, false};
        if (c.bilevelBytes) shape.bilevelBytes = qz::BilevelBytes{0xFF, 0x00};
        shape.blueFirst = c.blueFirst;
        EXPECT_EQ(DecodeAllLines(shape, Bytes(64, 0x01), qz::LineOptions{}, nullptr).made, c.made)
            << "type " << c.code;
    }
}

// The same data read strictly and leniently: the line the data ends in shows the fill from
// its start, or keeps what was decoded of it; either way the damage is the end of the data
// there, and later lines show the fill.
TEST(LineDecoderOptions, LenientReadingKeepsTheLineTheDataEndsIn) {
    struct Case {
        const char* name;
        qz::LineShape shape;
        Bytes data;
        Bytes strictLines;
        Bytes lenientLines;
        std::vector<bool> whole;
    };
    qz::LineShape colourBlueFirst{27, 2, 2, false};
    colourBlueFirst.blueFirst = true;
    // Line 1: red, green, blue; line 2: red, then the data ends before green's repeat value.
    const Bytes colour = {0x02, 0x0A, 0x14, 0x02, 0x1E, 0x28, 0x02, 0x32,
                          0x3C, 0x02, 0x01, 0x02, 0xFE};
    const Case cases[] = {
        {"raw samples",
         {2, 4, 3, false},
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 255, 255},
         {1, 2, 3, 4, 5, 6, 255, 255, 255, 255, 255, 255},
         {true, false, false}},
        {"colour byte runs, red first",
         {27, 2, 2, false},
         colour,
         {0x0A, 0x1E, 0x32, 0x14, 0x28, 0x3C, 255, 255, 255, 255, 255, 255},
         {0x0A, 0x1E, 0x32, 0x14, 0x28, 0x3C, 0x01, 255, 255, 0x02, 255, 255},
         {true, false}},
        {"colour byte runs, blue first",
         colourBlueFirst,
         colour,
         {0x32, 0x1E, 0x0A, 0x3C, 0x28, 0x14, 255, 255, 255, 255, 255, 255},
         {0x32, 0x1E, 0x0A, 0x3C, 0x28, 0x14, 255, 255, 0x01, 255, 255, 0x02},
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedLines strict = DecodeAllLines(c.shape, c.data, qz::LineOptions{}, nullptr);
        const DecodedLines lenient = DecodeAllLines(c.shape, c.data, Lenient(), nullptr);
        ASSERT_TRUE(strict.ready && lenient.ready);
        EXPECT_EQ(strict.lines, c.strictLines) << "have " << Show(strict.lines);
        EXPECT_EQ(lenient.lines, c.lenientLines) << "have " << Show(lenient.lines);
        for (const DecodedLines* read : {&strict, &lenient}) {
            EXPECT_EQ(read->whole, c.whole);
            EXPECT_EQ(read->damage.kind, qz::DamageKind::endOfData);
            EXPECT_EQ(read->damage.line, 1u);
        }
    }
}

// Bilevel runs read leniently as records: words 1 and 3 are not looked at, W - 1 runs follow
// the third word, the first of them on; runs past the width are cut there and the runs
// behind them still read; a lone last byte is a run of its value.
TEST(LineDecoderOptions, BilevelRecordsReadLeniently) {
    const Bytes records = Concat({
        Words({0x1234, 5, 0x9999, 0, 3, 20, 9}),  // on 0, off 3, on 20 (cut to 5), off 9
        Words({0x5900, 1, 2}),                     // no runs
        Words({0, 4, 0, 2, 1}), Bytes{0x02},       // on 2, off 1, then the data ends: on 2
    });
    struct Case {
        const char* name;
        std::optional<qz::BilevelBytes> bytes;
        bool arriveOff;
        std::uint8_t preset;
        Bytes lines;
    };
    const Bytes asBytes = {255, 255, 255, 0, 0, 0, 0, 0,    255, 255, 255, 255, 255, 255, 255, 255,
                           0,   0,   255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Case cases[] = {
        {"packed bits", std::nullopt, false, 0x5A, {0x1F, 0x00, 0xD8, 0x00}},
        {"bytes, off 255 and on 0", qz::BilevelBytes{0xFF, 0x00}, false, 0x5A, asBytes},
        // Lines that arrive off are not cleared: only the on runs are written.
        {"bytes into lines that arrive off", qz::BilevelBytes{0xFF, 0x00}, true, 0xFF, asBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qz::LineShape shape{9, 8, 4, true};
        shape.bilevelBytes = c.bytes;
        qz::LineOptions options = Lenient();
        options.linesArriveOff = c.arriveOff;
        const DecodedLines read = DecodeAllLines(shape, records, options, nullptr, c.preset);
        ASSERT_TRUE(read.ready);
        EXPECT_EQ(read.lines, c.lines) << "have " << Show(read.lines);
        EXPECT_EQ(read.whole, (std::vector<bool>{true, true, false, false}));
        EXPECT_EQ(read.damage.kind, qz::DamageKind::endOfData);
        EXPECT_EQ(read.damage.line, 2u);
    }
    // The strict reading takes the first record's header for damage.
    const DecodedLines strict = DecodeAllLines(qz::LineShape{9, 8, 4, true}, records);
    EXPECT_EQ(strict.damage.kind, qz::DamageKind::badLineHeader);
}

// Colour byte runs in the caller's planes and window obtain no working memory.
TEST(LineDecoderOptions, SuppliedPlanesAndWindowObtainNothing) {
    const Bytes data = {0x02, 0x0A, 0x14, 0x02, 0x1E, 0x28, 0x02, 0x32, 0x3C};
    Bytes red(2), green(2), blue(2);
    std::vector<std::uint8_t> window(qz::LineWindow::leastSuppliedBytes);
    qz::LineOptions options;
    options.colourPlanes[0] = red.data();
    options.colourPlanes[1] = green.data();
    options.colourPlanes[2] = blue.data();
    options.windowBytes = window.data();
    options.windowSize = window.size();
    qz::WorkingMemoryBudget budget(0);  // nothing may be obtained
    const DecodedLines read = DecodeAllLines(qz::LineShape{27, 2, 1, false}, data, options, &budget);
    ASSERT_TRUE(read.ready);
    EXPECT_EQ(read.lines, (Bytes{0x0A, 0x1E, 0x32, 0x14, 0x28, 0x3C}));
    EXPECT_EQ(red, (Bytes{0x0A, 0x14}));
    EXPECT_EQ(blue, (Bytes{0x32, 0x3C}));
}

// Group 4 lists that grow with the coded data: a header's width alone obtains little, and
// a line whose elements find no memory is not delivered and the decoder stops being ready.
TEST(LineDecoderOptions, Group4ListsThatGrowWithTheData) {
    constexpr std::uint32_t width = 4096;
    Bytes picture((width / 8) * 2, 0x00);
    std::fill(picture.begin(), picture.begin() + width / 8, std::uint8_t{0x55});  // 4096 changes
    const Bytes coded = EncodeG4(picture, width, 2);
    struct Case {
        const char* name;
        bool memoryFollowsData;
        std::uint64_t budgetBytes;
        bool ready;       // at the start
        bool readyAtEnd;  // after the lines
        std::vector<bool> whole;
    };
    const Case cases[] = {
        {"whole-width lists, room for them", false, 1 << 20, true, true, {true, true}},
        {"whole-width lists, no room for them", false, 12 * 1024, false, false, {}},
        {"growing lists, room to grow", true, 1 << 20, true, true, {true, true}},
        {"growing lists, no room to grow", true, 12 * 1024, true, false, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qz::LineOptions options;
        options.memoryFollowsData = c.memoryFollowsData;
        qz::WorkingMemoryBudget budget(c.budgetBytes);
        const DecodedLines read =
            DecodeAllLines(qz::LineShape{24, width, 2, false}, coded, options, &budget);
        ASSERT_TRUE(read.made);
        EXPECT_EQ(read.ready, c.ready);
        if (!read.ready) continue;
        EXPECT_EQ(read.readyAtEnd, c.readyAtEnd);
        EXPECT_EQ(read.whole, c.whole);
        EXPECT_EQ(read.lines, c.readyAtEnd ? picture : Bytes(picture.size(), 0x00));
    }
}

}  // namespace
}  // namespace qztest
