// Line decoders on data that ends early or breaks the format: the damage is reported at
// the line where it shows, the lines before it stay as decoded, and it and every later line
// read white and not whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DecodedLines.h"
#include "G4Bits.h"
#include "IngrFileBuilder.h"
#include "LineEncoders.h"
#include "core/codings/LineDecoder.h"

namespace qztest {
namespace {

qz::LineShape ShapeOf(std::uint16_t code, std::uint32_t width, std::uint32_t lines,
                      bool lineHeaders) {
    return qz::LineShape{code, width, lines, lineHeaders};
}

std::uint8_t WhiteByte(std::uint16_t code) {
    if (code == 9 || code == 24) return 0x00;
    if (code == 3 || code == 4 || code == 5 || code == 6) return 0x00;
    return 0xFF;
}

// A picture whose every line needs many coded bytes (no two neighbours alike), so that a
// cut inside a line's code always leaves that line short.
SamplePicture Busy(std::uint16_t code, std::uint32_t width, std::uint32_t height) {
    SamplePicture picture{code, width, height, {}};
    const std::size_t lineBytes = qz::LineBytes(ShapeOf(code, width, height, false));
    picture.lines.resize(lineBytes * height);
    for (std::size_t i = 0; i < picture.lines.size(); ++i)
        picture.lines[i] = static_cast<std::uint8_t>(i * 37 + i / lineBytes * 11 + 0x55);
    if (code == 9 || code == 24) {
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t& last = picture.lines[(y + 1) * lineBytes - 1];
            if (width % 8 != 0) last &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
        }
    }
    return picture;
}

// Where line `line` starts in the coded bytes: the code of the lines before it. Group 4
// lines are not byte-aligned: the bytes that hold all of the earlier lines' bits (the code
// of those lines without its three bytes of end-of-block pattern).
std::size_t CodedStart(const SamplePicture& picture, std::uint32_t line, bool lineHeaders) {
    if (line == 0) return 0;
    SamplePicture first = picture;
    first.height = line;
    first.lines.resize(qz::LineBytes(ShapeOf(picture.dataTypeCode, picture.width, 1, false)) *
                       line);
    const std::size_t bytes = EncodeLines(first, lineHeaders).size();
    return picture.dataTypeCode == 24 ? bytes - 3 : bytes;
}

struct CutCase {
    std::uint16_t code;
    bool lineHeaders;
    std::uint32_t cutLine;  // the line the data ends in
    bool atStart;           // the cut is where the line starts (else half way into it)
};

std::string CutName(const testing::TestParamInfo<CutCase>& info) {
    const CutCase& c = info.param;
    return "type" + std::to_string(c.code) + (c.lineHeaders ? "_headers" : "") + "_line" +
           std::to_string(c.cutLine) + (c.atStart ? "_start" : "_middle");
}

std::vector<CutCase> CutCases() {
    std::vector<CutCase> cases;
    for (std::uint16_t code :
         std::initializer_list<std::uint16_t>{2, 3, 6, 9, 10, 24, 27, 28, 29}) {
        for (bool headers : {false, true}) {
            if (headers && code == 24) continue;
            for (std::uint32_t line : {0u, 2u, 4u}) {
                for (bool atStart : {true, false}) {
                    // Group 4 bits of line 0 start at byte 0: "start" is no cut there.
                    cases.push_back({code, headers, line, atStart});
                }
            }
        }
    }
    return cases;
}

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << "type " << c.code << (c.lineHeaders ? " with line headers" : "") << ", cut in line "
        << c.cutLine << (c.atStart ? " at its start" : " half way");
}

class LineDecoderCut : public testing::TestWithParam<CutCase> {};

TEST_P(LineDecoderCut, EndOfDataAtTheLineCut) {
    const CutCase& c = GetParam();
    constexpr std::uint32_t width = 37;
    constexpr std::uint32_t height = 5;
    const SamplePicture picture = Busy(c.code, width, height);
    const std::vector<std::uint8_t> coded = EncodeLines(picture, c.lineHeaders);
    const std::size_t start = CodedStart(picture, c.cutLine, c.lineHeaders);
    const std::size_t next = CodedStart(picture, c.cutLine + 1, c.lineHeaders);
    const std::size_t cut = c.atStart ? start : start + (next - start) / 2;
    const std::vector<std::uint8_t> cutCode(coded.begin(),
                                            coded.begin() + static_cast<std::ptrdiff_t>(cut));

    const DecodedLines decoded =
        DecodeAllLines(ShapeOf(c.code, width, height, c.lineHeaders), cutCode);
    ASSERT_TRUE(decoded.made && decoded.ready);
    EXPECT_EQ(decoded.damage.kind, qz::DamageKind::endOfData);
    EXPECT_EQ(decoded.damage.line, c.cutLine);
    const std::size_t lineBytes = qz::LineBytes(ShapeOf(c.code, width, 1, false));
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool whole = y < c.cutLine;
        EXPECT_EQ(decoded.whole[y], whole) << "line " << y;
        const auto at = static_cast<std::ptrdiff_t>(y * lineBytes);
        const std::vector<std::uint8_t> have(
            decoded.lines.begin() + at,
            decoded.lines.begin() + at + static_cast<std::ptrdiff_t>(lineBytes));
        const std::vector<std::uint8_t> want =
            whole ? std::vector<std::uint8_t>(
                        picture.lines.begin() + at,
                        picture.lines.begin() + at + static_cast<std::ptrdiff_t>(lineBytes))
                  : std::vector<std::uint8_t>(lineBytes, WhiteByte(c.code));
        EXPECT_EQ(have, want) << "line " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, LineDecoderCut, testing::ValuesIn(CutCases()), CutName);

// Hand-made codes that break the format. Each case is a width and the coded bytes of its
// lines; `line` is where the damage must show.
struct BrokenCase {
    const char* name;
    std::uint16_t code;
    bool lineHeaders;
    std::uint32_t width;
    Bytes coded;
    qz::DamageKind kind;
    std::uint32_t line;
};

Bytes Words(std::initializer_list<std::uint16_t> words) {
    Bytes bytes;
    for (std::uint16_t word : words) PutLE16(bytes, word);
    return bytes;
}

// A line header with `words` as its W and `number` as its line number.
Bytes Header(std::uint16_t words, std::uint16_t number, std::uint16_t mark = 0x5900) {
    return Words({mark, words, number, 0});
}

std::vector<BrokenCase> BrokenCases() {
    using K = qz::DamageKind;
    // Sound lines of width 8 for each type, to put in front of a broken one.
    const Bytes runs9 = Words({2, 3, 3});        // off 2, on 3, off 3
    const Bytes runs10 = Words({7, 5, 9, 3});    // 7 x5, 9 x3
    const Bytes runs29 = {0x02, 1, 2, 0xFA, 9};  // literals 1 2, then 9 x6
    std::vector<BrokenCase> cases = {
        // Line headers that are missing or lie.
        {"Type9WrongMark", 9, true, 8, Concat({Header(5, 1), runs9, Header(5, 2, 0x5901), runs9}),
         K::badLineHeader, 1},
        {"Type9WrongLineNumber", 9, true, 8, Concat({Header(5, 1), runs9, Header(5, 3), runs9}),
         K::badLineHeader, 1},
        {"Type9NoHeader", 9, true, 8, Concat({Header(5, 1), runs9, runs9, runs9}), K::badLineHeader,
         1},
        {"Type9WordsBelowTwo", 9, true, 8, Concat({Header(1, 1), runs9}), K::badLineHeader, 0},
        {"Type9NoRuns", 9, true, 8, Concat({Header(2, 1)}), K::badLineHeader, 0},
        {"Type9TooManyRuns", 9, true, 8, Concat({Header(2 + 2 * 8 + 5, 1), Bytes(42, 0)}),
         K::badLineHeader, 0},
        {"Type10WrongLineNumber", 10, true, 8, Concat({Header(6, 0), runs10}), K::badLineHeader, 0},
        {"Type10TooManyWords", 10, true, 8, Concat({Header(2 + 4 * 8 + 4, 1), Bytes(72, 0)}),
         K::badLineHeader, 0},
        {"Type29WrongLineNumber", 29, true, 8,
         Concat({Header(5, 1), runs29, Bytes{0}, Header(5, 1), runs29, Bytes{0}}), K::badLineHeader,
         1},
        {"Type2WordsDoNotMatch", 2, true, 8, Concat({Header(7, 1), Bytes(10, 0)}), K::badLineHeader,
         0},
        {"Type28WordsDoNotMatch", 28, true, 3, Concat({Header(6, 1), Bytes(10, 0)}),
         K::badLineHeader, 0},
        // Runs that do not add up to the width.
        {"Type9RunPastWidth", 9, false, 8, Concat({runs9, Words({5, 4, 0})}), K::corruptRuns, 1},
        {"Type9HeaderRunsShort", 9, true, 8, Concat({Header(5, 1), Words({2, 3, 2})}),
         K::corruptRuns, 0},
        {"Type9HeaderRunsEven", 9, true, 8, Concat({Header(6, 1), Words({2, 3, 3, 0})}),
         K::corruptRuns, 0},
        {"Type10CountPastWidth", 10, false, 8, Concat({runs10, Words({1, 9})}), K::corruptRuns, 1},
        {"Type10HeaderCountsShort", 10, true, 8, Concat({Header(4, 1), Words({7, 5})}),
         K::corruptRuns, 0},
        {"Type10HeaderHalfPair", 10, true, 8, Concat({Header(5, 1), Words({7, 8, 0})}),
         K::corruptRuns, 0},
        {"Type10ValueAbove255", 10, false, 8, Concat({runs10, Words({256, 8})}), K::corruptRuns, 1},
        {"Type29LiteralsPastWidth", 29, false, 8,
         Concat({runs29, Bytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 9}}), K::corruptRuns, 1},
        {"Type29RepeatPastWidth", 29, false, 8, Concat({runs29, Bytes{0xF7, 1}}), K::corruptRuns,
         1},
        {"Type29HeaderBytesLeftOver", 29, true, 8, Concat({Header(6, 1), runs29, Bytes{1, 2, 3}}),
         K::corruptRuns, 0},
        {"Type29HeaderPacketsShort", 29, true, 8, Concat({Header(4, 1), Bytes{2, 1, 2, 0xFB}}),
         K::corruptRuns, 0},
        {"Type27PlaneShort", 27, false, 8, Concat({runs29, runs29, Bytes{0xFC, 3}, runs29}),
         K::corruptRuns, 0},
        // A count byte 0 has no known meaning.
        {"Type29CountZero", 29, false, 8, Concat({runs29, Bytes{0, 5}, runs29}), K::unknownCode, 1},
        {"Type27CountZeroInBlue", 27, false, 8, Concat({runs29, runs29, Bytes{0, 5}}),
         K::unknownCode, 0},
        // Runs of length 0 without end: corrupt runs once line 0 holds more runs than a
        // sound line of its width could need, long before the data ends.
        {"Type9ZeroRunsToTheEnd", 9, false, 8, Bytes(20000, 0), K::corruptRuns, 0},
        {"Type10ZeroCountsToTheEnd", 10, false, 8, Bytes(20000, 0), K::corruptRuns, 0},
        // Group 4: line 0 is horizontal mode (white 2, black 3) and V0; line 1's VL3 would
        // put a1 before the start of the line.
        {"Type24CodeBreaksRules", 24, false, 8, PackG4Bits("001 0111 10 1  0000010"),
         K::corruptGroup4, 1},
    };
    return cases;
}

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class LineDecoderBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(LineDecoderBroken, ReportsTheDamageAtItsLine) {
    const BrokenCase& c = GetParam();
    constexpr std::uint32_t lines = 3;
    const DecodedLines decoded =
        DecodeAllLines(ShapeOf(c.code, c.width, lines, c.lineHeaders), c.coded);
    ASSERT_TRUE(decoded.made && decoded.ready);
    EXPECT_EQ(decoded.damage.kind, c.kind);
    EXPECT_EQ(decoded.damage.line, c.line);
    const std::size_t lineBytes = qz::LineBytes(ShapeOf(c.code, c.width, 1, false));
    for (std::uint32_t y = 0; y < lines; ++y) {
        EXPECT_EQ(decoded.whole[y], y < c.line) << "line " << y;
        if (y < c.line) continue;
        const auto at = decoded.lines.begin() + static_cast<std::ptrdiff_t>(y * lineBytes);
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + static_cast<std::ptrdiff_t>(lineBytes)),
                  std::vector<std::uint8_t>(lineBytes, WhiteByte(c.code)))
            << "line " << y << " is not white";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineDecoderBroken, testing::ValuesIn(BrokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& param) {
                             return std::string(param.param.name);
                         });

// The lines before the damage are the file's: line 0 of a broken type 9 file.
TEST(LineDecoderBroken, LinesBeforeTheDamageAreDecoded) {
    const Bytes coded = Concat({Words({2, 3, 3}), Words({5, 4, 0})});
    const DecodedLines decoded = DecodeAllLines(ShapeOf(9, 8, 2, false), coded);
    ASSERT_TRUE(decoded.made && decoded.ready);
    EXPECT_EQ(decoded.lines[0], 0x38);  // off 2, on 3, off 3
}

}  // namespace
}  // namespace qztest
