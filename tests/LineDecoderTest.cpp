// Line decoders: every data type coded by the tests' own writers and decoded back, at odd
// widths, with and without line headers, and the byte order of the wider samples.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DecodedLines.h"
#include "LineEncoders.h"
#include "core/codings/LineDecoder.h"

namespace qztest {
namespace {

// CaseName uses these values as indexes into its table of names, so the order here and there must
// agree.
enum class Content { noise, runs, flat };

// Line headers belong to the coding and not to the picture, so they are passed separately; the
// same picture can then be coded both ways.
qz::LineShape ShapeOf(const SamplePicture& picture, bool lineHeaders) {
    qz::LineShape shape;
    shape.dataTypeCode = picture.dataTypeCode;
    shape.width = picture.width;
    shape.lines = picture.height;
    shape.lineHeaders = lineHeaders;
    return shape;
}

// For these types a line packs eight pixels into a byte, so MakePicture sets bits instead of
// copying whole samples.
bool IsBilevel(std::uint16_t code) {
    return code == 9 || code == 24;
}

// Noise changes at every sample; runs hold a value for 1 to 200 samples; flat is one value
// with a single different sample at the end of every other line.
SamplePicture MakePicture(std::uint16_t code, std::uint32_t width, std::uint32_t height,
                          Content content) {
    SamplePicture picture{code, width, height, {}};
    // The size comes from the decoder's own function, so picture lines and decoded lines have the
    // same layout and can be compared byte for byte.
    const std::size_t lineBytes = qz::LineBytes(ShapeOf(picture, false));
    picture.lines.assign(lineBytes * height, 0);
    // The seed depends on type and width alone, so a failing case produces the same picture on the
    // next run.
    std::mt19937 random(code * 7919u + width);
    // Zero marks packed bits. Otherwise this is the bytes per pixel, for example 21 / 7 = 3 for
    // type 27; the width must not be zero.
    const std::size_t sampleBytes = IsBilevel(code) ? 0 : lineBytes / width;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = picture.lines.data() + y * lineBytes;
        // Value and run length start afresh on every line. Noise and runs draw a value at x = 0,
        // while flat lines stay at zero up to the last sample.
        std::vector<std::uint8_t> value(sampleBytes == 0 ? 1 : sampleBytes, 0);
        std::uint32_t runLeft = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool change = content == Content::noise ||
                                (content == Content::runs && runLeft == 0) ||
                                (content == Content::flat && x + 1 == width && y % 2 == 1);
            if (content == Content::runs && runLeft == 0)
                runLeft = 1 + static_cast<std::uint32_t>(random() % 200);
            if (runLeft > 0) --runLeft;
            if (change)
                for (std::uint8_t& byte : value) byte = static_cast<std::uint8_t>(random());
            if (sampleBytes == 0) {
                // Bits are only ever set, which relies on the lines having been zeroed above. Only
                // the lowest bit of the random byte counts; x = 9 sets 0x40 in byte 1.
                if (value[0] & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            } else {
                std::memcpy(line + x * sampleBytes, value.data(), sampleBytes);
            }
        }
    }
    return picture;
}

struct RoundTripCase {
    std::uint16_t code;
    std::uint32_t width;
    std::uint32_t height;
    Content content;
    bool lineHeaders;
};

// Gives names such as type9_w300_runs_headers. GoogleTest needs them to be unique, so two cases
// that differ in height alone would clash.
std::string CaseName(const testing::TestParamInfo<RoundTripCase>& info) {
    static const char* const contents[] = {"noise", "runs", "flat"};
    const RoundTripCase& c = info.param;
    return "type" + std::to_string(c.code) + "_w" + std::to_string(c.width) + "_" +
           contents[static_cast<int>(c.content)] + (c.lineHeaders ? "_headers" : "");
}

// Gives 219 cases: 11 types by 5 widths by 2 contents without headers, the same for 10 types with
// headers, and 9 wide flat ones.
std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (std::uint16_t code :
         std::initializer_list<std::uint16_t>{2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29}) {
        // Widths 7 and 9 lie either side of a full byte of packed pixels, 1 is the shortest line,
        // and 300 and 1000 pass what an 8-bit count can hold.
        for (std::uint32_t width : {1u, 7u, 9u, 300u, 1000u}) {
            for (Content content : {Content::noise, Content::runs}) {
                cases.push_back({code, width, 5, content, false});
                // Type 24 is tried without line headers only, here and in the wide cases below.
                if (code != 24) cases.push_back({code, width, 5, content, true});
            }
        }
        // Runs longer than a 16-bit word, and the long-packet paths of the byte runs.
        if (code == 9 || code == 10 || code == 24 || code == 27 || code == 29) {
            cases.push_back({code, 70000, 3, Content::flat, false});
            if (code != 24) cases.push_back({code, 70000, 3, Content::flat, true});
        }
    }
    return cases;
}

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << "type " << c.code << ", width " << c.width << (c.lineHeaders ? ", line headers" : "");
}

class LineDecoderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LineDecoderRoundTrip, GivesBackEveryLineWhole) {
    const RoundTripCase& c = GetParam();
    const SamplePicture picture = MakePicture(c.code, c.width, c.height, c.content);
    const DecodedLines decoded =
        DecodeAllLines(ShapeOf(picture, c.lineHeaders), EncodeLines(picture, c.lineHeaders));
    // Stops here on failure, since the comparison below reads decoded.lines at the full picture
    // size.
    ASSERT_TRUE(decoded.made && decoded.ready);
    EXPECT_EQ(decoded.damage.kind, qz::DamageKind::none) << "at line " << decoded.damage.line;
    EXPECT_EQ(decoded.whole, std::vector<bool>(c.height, true));
    const std::size_t lineBytes = qz::LineBytes(ShapeOf(picture, false));
    for (std::uint32_t y = 0; y < c.height; ++y) {
        const auto at = static_cast<std::ptrdiff_t>(y * lineBytes);
        // Comparing line by line reports the number of each line that differs rather than printing
        // two whole pictures.
        EXPECT_TRUE(std::equal(picture.lines.begin() + at,
                               picture.lines.begin() + at + static_cast<std::ptrdiff_t>(lineBytes),
                               decoded.lines.begin() + at))
            << "line " << y << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, LineDecoderRoundTrip, testing::ValuesIn(RoundTripCases()),
                         CaseName);

// The file's little-endian samples arrive in the machine's order.
TEST(LineDecoderByteOrder, WideSamplesArriveInMachineOrder) {
    struct Case {
        std::uint16_t code;
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> machine;  // the sample's bytes as the machine holds it
    };
    const std::uint16_t u16 = 0x1234;
    const std::uint32_t u32 = 0x89ABCDEF;
    const float f32 = 1.5f;
    const double f64 = -2.25;
    // The expected bytes come from a native value in memory, so the test holds on a big-endian
    // machine too.
    const auto bytesOf = [](const auto& value) {
        std::vector<std::uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    // The file bytes are written out by hand, least significant first, so they are independent of
    // the machine: 1.5f is 0x3FC00000 and -2.25 is 0xC002000000000000.
    const Case cases[] = {
        {3, {0x34, 0x12}, bytesOf(u16)},
        {4, {0xEF, 0xCD, 0xAB, 0x89}, bytesOf(u32)},
        {5, {0x00, 0x00, 0xC0, 0x3F}, bytesOf(f32)},
        {6, {0, 0, 0, 0, 0, 0, 0x02, 0xC0}, bytesOf(f64)},
    };
    for (const Case& c : cases) {
        // One line of one pixel, so the decoded lines are exactly one sample.
        const qz::LineShape shape{c.code, 1, 1, false};
        const DecodedLines decoded = DecodeAllLines(shape, c.file);
        ASSERT_TRUE(decoded.made && decoded.ready) << "type " << c.code;
        EXPECT_EQ(decoded.lines, c.machine) << "type " << c.code;
    }
}

TEST(LineDecoderShape, LineBytesOfEveryType) {
    struct Case {
        std::uint16_t code;
        std::uint32_t width;
        std::size_t bytes;
    };
    // Packed bits round up to whole bytes: 17 pixels take 3. Types without a line layout give 0,
    // and so does a size that size_t cannot hold: 0xFFFFFFFF pixels of 8 bytes are 0x7FFFFFFF8,
    // which fits in 64 bits but not in 32.
    const Case cases[] = {
        {2, 7, 7},   {3, 7, 14},  {4, 7, 28},
        {5, 7, 28},  {6, 7, 56},  {9, 7, 1},
        {9, 9, 2},   {24, 17, 3}, {10, 7, 7},
        {27, 7, 21}, {28, 7, 21}, {29, 7, 7},
        {65, 7, 0},  {99, 7, 0},  {6, 0xFFFFFFFFu, sizeof(std::size_t) == 8 ? 0x7FFFFFFF8u : 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(qz::LineBytes(qz::LineShape{c.code, c.width, 1, false}), c.bytes)
            << "type " << c.code << " width " << c.width;
    }
}

// A type that is not read gives no decoder at all (made is false). That is a different answer from
// a decoder that was made but is short of memory (ready is false), as in the next test.
TEST(LineDecoderShape, NoDecoderForTypesNotRead) {
    for (std::uint16_t code : std::initializer_list<std::uint16_t>{0, 1, 30, 31, 32, 65, 67, 99}) {
        const DecodedLines decoded = DecodeAllLines(qz::LineShape{code, 8, 1, false}, {});
        EXPECT_FALSE(decoded.made) << "type " << code;
    }
}

// Working memory that the budget does not allow: the decoder says so before any line.
TEST(LineDecoderShape, RefusesWhenTheBudgetIsTooSmall) {
    for (std::uint16_t code : std::initializer_list<std::uint16_t>{9, 10, 24, 27, 29}) {
        // A new budget for each type, so one type's use cannot affect the next. At width 1000, 64
        // bytes must be too few for all the listed types.
        qz::WorkingMemoryBudget budget(64);
        const DecodedLines decoded =
            DecodeAllLines(qz::LineShape{code, 1000, 1, true}, {}, &budget);
        ASSERT_TRUE(decoded.made) << "type " << code;
        EXPECT_FALSE(decoded.ready) << "type " << code;
        // A refused start must give back whatever it had already taken from the budget.
        EXPECT_EQ(budget.InUse(), 0u) << "type " << code;
    }
}

}  // namespace
}  // namespace qztest
