// The table-driven line decoder against the bit-by-bit reference: the look-up tables give
// what ReadMode and the code-tree walk give for every peek, and whole decodes of sound,
// damaged and random data, with fills of every size, deliver the same rows after the same
// bits either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "G4Bits.h"
#include "G4DecodeComparison.h"
#include "G4TestDecoder.h"
#include "core/codings/g4/G4CodeTables.h"
#include "g4/G4Decoder.h"
#include "core/platform/ByteStream.h"

namespace {

using qztest::Bytes;
using qztest::DecodeOneWay;
using qztest::ExpectSameDecode;
using qztest::ExpectSameDecodeOfData;
using qztest::G4TestDecoder;
using qztest::PackG4Bits;

// Eight bytes whose bits, first bit first, are the low `peekBits` bits of `peek` (bit 0
// first) and then random bits.
Bytes PeekFollowedByNoise(std::uint32_t peek, int peekBits, std::mt19937_64& random) {
    // The shift leaves the low peekBits bits zero, so the OR keeps peek whole as long as peek is
    // below 2^peekBits. The bytes are then cut off low end first: bits 0 to 7 go into byte 0, bits
    // 8 to 15 into byte 1.
    const std::uint64_t bits = peek | (random() << peekBits);
    Bytes bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// The table sees the peeked bits alone, while ReadMode reads them from a bit source with more data
// behind. Both the mode and the bits taken must agree, since a right mode with a wrong length
// would put every later code out of step.
TEST(G4CodeTables, ModeTableGivesWhatReadModeGives) {
    std::mt19937_64 random(6);
    for (std::uint32_t peek = 0; peek < (1u << qz::g4ModePeekBits); ++peek) {
        // Four different tails follow the same peek. If the mode hung on a bit beyond the peek,
        // the one table entry could not match all of them.
        for (int tail = 0; tail < 4; ++tail) {
            G4TestDecoder decoder(PeekFollowedByNoise(peek, qz::g4ModePeekBits, random));
            decoder.StartBitSource();
            const qz::G4Mode mode = decoder.ReadMode();
            const qz::G4ModeEntry entry = qz::LookUpMode(peek);
            ASSERT_EQ(static_cast<qz::G4Mode>(entry.mode), mode) << "peek " << peek;
            // The end-of-block pattern is six 0 bits and 18 more.
            const int extra = mode == qz::G4Mode::EndOfBlock ? 18 : 0;
            ASSERT_EQ(entry.length + extra, decoder.BitsTakenFromFill()) << "peek " << peek;
        }
    }
}

// Colour 0 uses the white table and 1 the black one. Each peek is as long as the longest code
// word, so one random tail per peek is enough here: no run code reaches into it.
TEST(G4CodeTables, RunTablesGiveWhatTheTreeWalkGives) {
    std::mt19937_64 random(13);
    for (std::int32_t colour : {0, 1}) {
        const qz::G4RunCodeTable& table =
            colour != 0 ? qz::blackRunCodeTable : qz::whiteRunCodeTable;
        std::set<std::int32_t> runs;
        for (std::uint32_t peek = 0; peek < (1u << qz::g4RunLongestCode); ++peek) {
            G4TestDecoder decoder(PeekFollowedByNoise(peek, qz::g4RunLongestCode, random));
            decoder.StartBitSource();
            const std::int32_t value = decoder.ReadRunCode(colour);
            const qz::G4RunEntry entry = qz::LookUpRunCode(table, peek);
            ASSERT_EQ(entry.value, value) << "colour " << colour << ", peek " << peek;
            ASSERT_EQ(entry.length, decoder.BitsTakenFromFill())
                << "colour " << colour << ", peek " << peek;
            // The set counts distinct results, however many peeks share a code. The 104 run
            // lengths are 64 terminating ones (0 to 63), 27 make-up ones (64 to 1728) and 13
            // longer ones (1792 to 2560).
            runs.insert(value);
        }
        // Every code word is reached, and eight 0 bits give the invalid run.
        EXPECT_EQ(runs.size(), 104u + 1u) << "colour " << colour;
        // The set is ordered, so its first element is the smallest value read. This holds only
        // while invalidRun lies below every real run length, 0 included.
        EXPECT_EQ(*runs.begin(), qz::CCITTG4Dec::invalidRun);
    }
}

// Coded lines as an encoder might write them, but chosen at random: mostly vertical modes,
// some passes and horizontal runs of either colour, short and with make-up words, and now
// and then an end-of-block pattern. Many lines decode; many others break the rules in one
// of the ways the decoder must stop at.
std::string CodeSoup(std::mt19937& random, int codes) {
    // Repeated entries act as weights: "1" fills 6 of the 15 places and "001", the horizontal
    // mode, 2 of them.
    static const char* const modes[] = {"1",       "1",    "1",      "1",      "011",
                                        "010",     "0001", "000011", "000010", "0000011",
                                        "0000010", "001",  "001",    "1",      "1"};
    // Each entry ends in a terminating code, so it is a complete run. "11011 0111" is make-up 64
    // and then 2, a white run of 66; "000000011111 1100" is 2560 and then 5.
    static const char* const whiteRuns[] = {"0111",
                                            "1000",
                                            "1011",
                                            "1100",
                                            "1110",
                                            "1111",
                                            "10011",
                                            "00110101",
                                            "000111",
                                            "11011 0111",
                                            "10010 1000",
                                            "000000011111 1100",
                                            "0110111 00110101",
                                            "01100100 0111"};
    static const char* const blackRuns[] = {"11",
                                            "10",
                                            "010",
                                            "011",
                                            "0011",
                                            "0010",
                                            "00011",
                                            "000101",
                                            "0000110111",
                                            "0000001111 11",
                                            "000011001000 10",
                                            "0000001100101 010",
                                            "000000011111 0011"};
    std::string bits;
    for (int i = 0; i < codes; ++i) {
        // An end-of-block pattern comes before about one code in 997, so roughly three times in
        // 3000 codes, and at any place in a line.
        if (random() % 997 == 0) bits += std::string(qztest::endOfBlockBits);
        const std::string mode = modes[random() % std::size(modes)];
        bits += mode + ' ';
        // The comparison is by text because mode is a std::string; between plain character
        // pointers it would compare addresses. Only the horizontal mode is followed by run codes.
        if (mode != "001") continue;
        for (int run = 0; run < 2; ++run) {
            // The colour is drawn without regard to the line's state. A horizontal mode needs a
            // run of the current colour and then one of the other, so about one pair in four fits;
            // the others are read with the wrong table.
            const bool black = random() % 2 == 0;
            bits += black ? blackRuns[random() % std::size(blackRuns)]
                          : whiteRuns[random() % std::size(whiteRuns)];
            bits += ' ';
        }
    }
    return bits;
}

// Every reference line of width 8 with up to four changing elements, repeated ones (runs
// of length 0) included, against random strings of mode codes and short runs: one line
// decoded each way must end the same, with the same state, elements, row and bits taken.
TEST(G4TableDecode, OneLineAgainstEverySmallReferenceLine) {
    constexpr std::int32_t width = 8;
    std::vector<std::vector<std::int32_t>> references{{}};
    // The list grows while it is walked, hence the index: push_back may move the elements.
    // Starting from the empty line it ends with 1 + 9 + 45 + 165 + 495 = 715 lines of zero to four
    // elements.
    for (std::size_t at = 0; at < references.size(); ++at) {
        if (references[at].size() == 4) continue;
        // Starting at the last element keeps the positions from falling and lets them repeat: {3}
        // gives {3, 3} to {3, 8}.
        for (std::int32_t e = references[at].empty() ? 0 : references[at].back(); e <= width; ++e) {
            // This must be a copy, since a reference into the list could dangle once push_back
            // makes it grow.
            std::vector<std::int32_t> longer = references[at];
            longer.push_back(e);
            references.push_back(longer);
        }
    }
    // The horizontal entries hold a white run and then a black one, so they are sound only where
    // the line stands at white. Their runs add up to at most 4 of the 8 pixels.
    static const char* const codes[] = {"1",
                                        "011",
                                        "010",
                                        "0001",
                                        "000011",
                                        "000010",
                                        "0000011",
                                        "0000010",
                                        "001 0111 11",
                                        "001 00110101 010",
                                        "001 1000 0000110111",
                                        "001 000111 10"};
    std::mt19937 random(8);
    int completeLines = 0;
    for (const std::vector<std::int32_t>& reference : references) {
        for (int sample = 0; sample < 40; ++sample) {
            std::string bits;
            for (int i = 0; i < 6; ++i)
                bits += std::string(codes[random() % std::size(codes)]) + ' ';
            // Sixteen V0 codes follow, so a line that the six drawn codes leave open still has
            // codes to go on with.
            bits += "1111111111111111";
            const Bytes data = PackG4Bits(bits);
            G4TestDecoder tables(data);
            G4TestDecoder stepwise(data);
            for (G4TestDecoder* decoder : {&tables, &stepwise}) {
                decoder->StartBitSource(width);
                decoder->StartLine(width, reference);
            }
            const int result = tables.DecodeLine();
            ASSERT_EQ(result, stepwise.DecodeLineStepwise()) << bits;
            // The state is compared after failed lines too, so both ways must stop at the same
            // place with the same elements, not merely return the same result.
            ASSERT_EQ(tables.A0(), stepwise.A0()) << bits;
            ASSERT_EQ(tables.BIndex(), stepwise.BIndex()) << bits;
            ASSERT_EQ(tables.Colour(), stepwise.Colour()) << bits;
            ASSERT_EQ(tables.CodingElements(), stepwise.CodingElements()) << bits;
            ASSERT_EQ(tables.BitsTakenFromFill(), stepwise.BitsTakenFromFill()) << bits;
            // The row is compared only for a complete line; for the others the checks above are
            // the whole comparison.
            if (result == qz::CCITTG4Dec::lineComplete) {
                ++completeLines;
                ASSERT_EQ(tables.PaintedRow(), stepwise.PaintedRow()) << bits;
            }
        }
    }
    // Agreement on failures alone would prove little, so more than 1000 of the 715 * 40 = 28600
    // samples must be complete lines.
    EXPECT_GT(completeLines, 1000);
}

// The sizes make codes straddle the border between two fills: with fills of one byte, a 12-bit
// code cannot lie within a single fill. The list is built once, at the first call.
const std::vector<std::vector<int>>& FillPatterns() {
    static const std::vector<std::vector<int>> patterns = {
        {}, {1}, {3}, {7, 1, 0, 1024}, {5, 0, 13}, {1000, 24}, {2, 9, 1023}};
    return patterns;
}

// The fixed seed and plain remainders, rather than library distributions, give the same data on
// every platform, so the width and sample in the label are enough to find a failing case again.
// Adding a draw changes all later samples.
TEST(G4TableDecode, CodeSoupDecodesAsStepwise) {
    std::mt19937 random(9);
    for (std::int32_t width : {1, 5, 16, 64, 100, 255, 256, 1000, 1728, 5000}) {
        for (int sample = 0; sample < 6; ++sample) {
            const Bytes data = PackG4Bits(CodeSoup(random, 3000));
            const std::vector<int>& fills = FillPatterns()[random() % FillPatterns().size()];
            // Heights run from 0 to 59, so a decode of no lines is among the cases.
            const auto height = static_cast<std::int32_t>(random() % 60);
            ExpectSameDecodeOfData(
                data, fills, width, height,
                "width " + std::to_string(width) + ", sample " + std::to_string(sample));
        }
    }
}

// The whole-image decode (G4Decoder) paints each line straight into its bitmap row. Into a white
// bitmap and into one that holds whatever the block held, every row a line is not delivered
// to comes out white, also one painted by a line that then proved to have taken bits past the
// end of the data. Delivered rows come out as the reference decodes them, with their padding 0.
void ExpectWholeImageDecodeAsStepwise(const Bytes& data, std::int32_t width,
                                      std::int32_t height, const std::string& name) {
    G4TestDecoder reference(data);
    const qztest::G4DecodeRecord expected = DecodeOneWay(reference, width, height, true);
    const std::int32_t stride = (width + 31) / 32 * 4;
    for (const std::uint8_t blockHeld : {std::uint8_t{0x00}, std::uint8_t{0xA5}}) {
        const std::string named = name + ", block held " + std::to_string(blockHeld);
        Bytes bitmap(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height),
                     blockHeld);
        qz::MemoryByteStream stream(data.data(), data.size());
        qz::G4Decoder decoder(stream, bitmap.data(), width, height, stride);
        ASSERT_TRUE(decoder.Decode(width, height)) << named;
        ASSERT_EQ(static_cast<std::size_t>(decoder.RowsDelivered()),
                  std::min(expected.lines.size(), static_cast<std::size_t>(height)))
            << named;
        for (std::int32_t line = 0; line < height; ++line) {
            Bytes want(static_cast<std::size_t>(stride), 0);
            if (static_cast<std::size_t>(line) < expected.lines.size()) {
                const Bytes& row = expected.lines[static_cast<std::size_t>(line)].row;
                std::copy(row.begin(), row.end(), want.begin());
            }
            const auto at = bitmap.begin() + static_cast<std::ptrdiff_t>(height - 1 - line) * stride;
            ASSERT_EQ(Bytes(at, at + stride), want) << named << ", line " << line;
        }
    }
}

TEST(G4TableDecode, WholeImageDecodeIntoItsBitmapRows) {
    // Five white lines of 16 pixels (V0 each), then a line (horizontal: white 15, black 1)
    // whose last code bit, a 0, lies just past the two bytes of data: the line is complete
    // and painted, but not delivered.
    ExpectWholeImageDecodeAsStepwise(PackG4Bits("1 1 1 1 1  001 110101 01"), 16, 8,
                                     "a line that takes a bit past the end");
    std::mt19937 random(31);
    for (std::int32_t width : {1, 13, 64, 100, 1001}) {
        for (int sample = 0; sample < 8; ++sample) {
            Bytes data = PackG4Bits(CodeSoup(random, 1500));
            // Cut short at random: the last line often needs bits the data does not hold.
            data.resize(1 + random() % data.size());
            const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 50);
            ExpectWholeImageDecodeAsStepwise(
                data, width, height,
                "width " + std::to_string(width) + ", sample " + std::to_string(sample));
        }
    }
}

TEST(G4TableDecode, RandomAndDamagedDataDecodesAsStepwise) {
    std::mt19937 random(27);
    const std::uint8_t patterns[] = {0x00, 0xFF, 0x55, 0xAA, 0x92, 0x49, 0x24, 0x6C, 0x10, 0x08};
    for (std::int32_t width : {1, 7, 16, 100, 1000, 3000}) {
        // Sources 0 to 9 repeat one byte of the pattern list, 10 to 12 are random bytes, and 13 to
        // 15 replace those bytes with damaged code soup.
        for (int source = 0; source < 16; ++source) {
            Bytes data(2500);
            for (std::uint8_t& byte : data) {
                byte = source < 10 ? patterns[source] : static_cast<std::uint8_t>(random());
            }
            if (source >= 13) {
                // Sound lines with a few bits turned over.
                data = PackG4Bits(CodeSoup(random, 2000));
                // At most three bits change; two flips that hit the same bit cancel each other.
                for (int flip = 0; flip < 3; ++flip) {
                    const std::size_t at = random() % data.size();
                    data[at] = static_cast<std::uint8_t>(data[at] ^ (1u << (random() % 8)));
                }
            }
            for (const std::vector<int>& fills : FillPatterns()) {
                ExpectSameDecodeOfData(
                    data, fills, width, 40,
                    "width " + std::to_string(width) + ", source " + std::to_string(source));
            }
        }
    }
}

// The byte source never runs dry, so a decode can end only at its 30 lines or at a code that stops
// it, never for want of data.
TEST(G4TableDecode, EndlessDataDecodesAsStepwise) {
    for (const std::uint8_t pattern : Bytes{0x00, 0xFF, 0x6C, 0x92}) {
        for (std::int32_t width : {3, 64, 1000}) {
            // Each decoder has its own source and shares nothing with the other, so the order in
            // which the two decodes below are evaluated does not matter.
            G4TestDecoder tables([pattern] { return pattern; });
            G4TestDecoder stepwise([pattern] { return pattern; });
            ExpectSameDecode(
                DecodeOneWay(tables, width, 30, false), DecodeOneWay(stepwise, width, 30, true),
                "pattern " + std::to_string(pattern) + ", width " + std::to_string(width));
        }
    }
}

}  // namespace

// A line may hold width + 21 changing elements. Runs of length 0 store elements without
// moving a0, so a line of them reaches that limit: a line within it is delivered, one with an
// element more ends the decode, whether the element that is one too many comes from a
// horizontal run or a vertical mode, and whether the lists have grown on the way (a line
// wider than the lists' first size) or not.
TEST(G4TableDecode, TheElementLimitEndsTheLineAsStepwise) {
    const std::string zeroRuns = "001 00110101 0000110111 ";  // horizontal: white 0, black 0
    struct Ending {
        const char* name;
        const char* bits;
        std::int32_t elements;
    };
    // V0 to the width; or VL1 to the width less one and V0 to the width.
    const Ending endings[] = {{"V0", "1", 1}, {"VL1 and V0", "010 1", 2}};
    for (std::int32_t width : {7, 8, 100, 2000, 2001}) {
        const std::int32_t most = width + 21;
        for (const Ending& ending : endings) {
            // Around the limit: the last element at it, one before it and one beyond it.
            for (std::int32_t elements = most - 2; elements <= most + 2; ++elements) {
                if ((elements - ending.elements) % 2 != 0) continue;
                std::string bits;
                for (std::int32_t pair = 0; pair < (elements - ending.elements) / 2; ++pair)
                    bits += zeroRuns;
                bits += std::string(ending.bits) + " " + std::string(qztest::endOfBlockBits);
                const std::string name = std::string(ending.name) + ", " +
                                         std::to_string(elements) + " elements, width " +
                                         std::to_string(width);
                for (const std::vector<int>& fills : FillPatterns()) {
                    const qztest::G4DecodeRecord record =
                        ExpectSameDecodeOfData(PackG4Bits(bits), fills, width, 2, name);
                    // A fill of no bytes ends the data before the line.
                    if (std::find(fills.begin(), fills.end(), 0) != fills.end()) continue;
                    EXPECT_EQ(record.lines.size(), elements <= most ? 1u : 0u) << name;
                }
            }
        }
    }
}
