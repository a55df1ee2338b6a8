// The core's Group 4 coder against libtiff's codec: every picture it codes decodes with
// libtiff to the picture given, and the code is the very code libtiff's encoder makes of it
// (both follow T.4's choice of modes), over widths around the byte and make-up code
// boundaries, runs longer than the longest make-up word, noise and patterns that need
// every mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LibtiffG4.h"
#include "core/codings/g4/G4Encoder.h"

namespace {

using qztest::Bytes;

struct EncoderCase {
    std::string name;
    std::uint32_t width, lines;
    std::function<bool(std::uint32_t, std::uint32_t)> black;
};

std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

std::vector<EncoderCase> Cases() {
    std::vector<EncoderCase> cases;
    for (std::uint32_t width : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 1728u, 2561u, 5200u}) {
        cases.push_back({"noise" + std::to_string(width), width, 23,
                         [](std::uint32_t x, std::uint32_t y) { return Hash(x, y) % 5 == 0; }});
        cases.push_back(
            {"strokes" + std::to_string(width), width, 40, [](std::uint32_t x, std::uint32_t y) {
                 return (x + y / 2) % 19 < 3 || (y % 13 == 4 && x > 5);
             }});
    }
    cases.push_back({"checkerboard", 200, 30,
                     [](std::uint32_t x, std::uint32_t y) { return (x / 3 + y / 2) % 2 == 0; }});
    cases.push_back({"longRuns", 12000, 6, [](std::uint32_t x, std::uint32_t y) {
                         return y % 2 == 0 ? x >= 5000 : x < 2600 || x >= 11990;
                     }});
    cases.push_back({"allBlack", 3000, 5, [](std::uint32_t, std::uint32_t) { return true; }});
    cases.push_back({"allWhite", 3000, 5, [](std::uint32_t, std::uint32_t) { return false; }});
    return cases;
}

class G4EncoderAgainstLibtiff : public testing::TestWithParam<EncoderCase> {};

TEST_P(G4EncoderAgainstLibtiff, LibtiffDecodesThePictureFromTheSameCode) {
    const EncoderCase& c = GetParam();
    const std::size_t lineBytes = (std::size_t{c.width} + 7) / 8;
    std::vector<Bytes> rows(c.lines, Bytes(lineBytes, 0));
    // The bits past the width are set: the coder must not look at them.
    Bytes packed(lineBytes * c.lines, 0);
    for (std::uint32_t y = 0; y < c.lines; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x)
            if (c.black(x, y)) rows[y][x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        std::copy(rows[y].begin(), rows[y].end(),
                  packed.begin() + static_cast<std::ptrdiff_t>(y * lineBytes));
        if (c.width % 8 != 0)
            packed[y * lineBytes + lineBytes - 1] |=
                static_cast<std::uint8_t>(0xFFu >> (c.width % 8));
    }
    qz::G4Encoder encoder(c.width);
    qz::WorkBytes coded;
    for (std::uint32_t y = 0; y < c.lines; ++y)
        encoder.EncodeLine(packed.data() + y * lineBytes, 0, coded);
    encoder.Finish(coded);
    const Bytes code(coded.begin(), coded.end());

    EXPECT_EQ(qztest::DecodeG4WithLibtiff(c.width, c.lines, code), rows);
    const Bytes libtiffCode = qztest::EncodeG4WithLibtiff(c.width, rows);
    EXPECT_EQ(code, libtiffCode) << "have " << code.size() << " bytes, libtiff "
                                 << libtiffCode.size();
}

INSTANTIATE_TEST_SUITE_P(Pictures, G4EncoderAgainstLibtiff, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<EncoderCase>& param) {
                             return param.param.name;
                         });

// Lines taken from any bit of a wider line (the tiles of a picture) code as the same lines
// taken from bit 0.
TEST(G4Encoder, LinesFromAnyBitCodeAsFromTheFirst) {
    constexpr std::uint32_t width = 37;
    Bytes wide(16);
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<std::uint8_t>(Hash(static_cast<std::uint32_t>(i), 1));
    for (std::uint32_t first = 0; first < 40; ++first) {
        Bytes aligned((width + 7) / 8, 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t bit = first + x;
            if ((wide[bit / 8] >> (7 - bit % 8)) & 1u)
                aligned[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
        qz::G4Encoder shifted(width), reference(width);
        qz::WorkBytes fromBit, fromZero;
        shifted.EncodeLine(wide.data(), first, fromBit);
        shifted.Finish(fromBit);
        reference.EncodeLine(aligned.data(), 0, fromZero);
        reference.Finish(fromZero);
        EXPECT_EQ(fromBit, fromZero) << "first bit " << first;
    }
}

}  // namespace
