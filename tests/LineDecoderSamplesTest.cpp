// The untiled real samples through MakeLineDecoder: each band's checksum is the one
// recorded for the sample. Skipped when the samples are not beside the project.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "DecodedLines.h"
#include "PeerChecksum.h"
#include "ReadHelpers.h"
#include "core/codings/LineDecoder.h"

namespace qztest {
namespace {

// One expected result for a sample file. The band picks one of the three colour bytes of a pixel
// for types 27 and 28; for the other types the test checks a single plane and the band shows up
// only in the printed name.
struct SampleCase {
    const char* file;
    std::uint32_t band;  // counted from 1
    std::uint16_t checksum;
};

// Builds the value from the last byte down to the first, so the result does not depend on the
// machine's byte order: bytes 34 12 with size 2 give 0x1234. There is no bounds check; the caller
// makes sure of the length first.
std::uint32_t LE(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SampleCase.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.file << " band " << c.band;
}

class LineDecoderSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(LineDecoderSamples, ReproducesTheRecordedChecksum) {
    const SampleCase& c = GetParam();
    const std::filesystem::path directory = SamplesDirectory();
    if (directory.empty()) GTEST_SKIP() << "no samples beside the project";
    std::ifstream in(directory / c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    // The fixed header offsets read below go up to byte 195, so this must come before them and
    // must stop the test.
    ASSERT_GE(file.size(), 1024u);

    qz::LineShape shape;
    shape.dataTypeCode = static_cast<std::uint16_t>(LE(file, 4, 2));
    shape.width = LE(file, 184, 4);
    shape.lines = LE(file, 188, 4);
    shape.lineHeaders = file[195] == 1;
    // The word at byte 2 counts the 16-bit words after the first four bytes: 510 words put the
    // data at 2 * 510 + 4 = 1024.
    const std::size_t dataOffset = 2 * std::size_t{LE(file, 2, 2)} + 4;
    ASSERT_LT(dataOffset, file.size());
    const DecodedLines decoded = DecodeAllLines(
        shape, std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(dataOffset),
                                         file.end()));
    ASSERT_TRUE(decoded.made && decoded.ready) << "type " << shape.dataTypeCode;
    EXPECT_EQ(decoded.damage.kind, qz::DamageKind::none) << "at line " << decoded.damage.line;
    // Comparing against a full vector checks the number of lines reported as well as their state.
    EXPECT_EQ(decoded.whole, std::vector<bool>(shape.lines, true));

    // One band's samples in stored order.
    const std::size_t lineBytes = qz::LineBytes(shape);
    std::vector<std::uint64_t> samples;
    for (std::uint32_t y = 0; y < shape.lines; ++y) {
        const std::uint8_t* line = decoded.lines.data() + y * lineBytes;
        for (std::uint32_t x = 0; x < shape.width; ++x) {
            switch (shape.dataTypeCode) {
                case 9:
                case 24:
                    // The leftmost pixel is the top bit: x = 9 is byte 1, shifted right by 6.
                    samples.push_back((line[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4: {
                    std::uint32_t value;
                    // Copied rather than cast, as the line buffer has no alignment promise for
                    // 32-bit reads. The decoder has already put the bytes in machine order.
                    std::memcpy(&value, line + 4 * std::size_t{x}, sizeof value);
                    samples.push_back(value);
                    break;
                }
                case 27:
                case 28:
                    // Pixels are three interleaved bytes, so band 2 of pixel 4 is byte 3 * 4 + 1 =
                    // 13.
                    samples.push_back(line[3 * std::size_t{x} + (c.band - 1)]);
                    break;
                // Right for one byte per pixel. A sample of type 3, 5 or 6 would need a case of
                // its own, since those lines hold 2, 4 or 8 bytes per pixel.
                default:
                    samples.push_back(line[x]);
                    break;
            }
        }
    }
    EXPECT_EQ(PeerChecksum(samples), c.checksum);
}

// frmt09.cot and frmt24.cit expect the same checksum, as do frmt27.cot and frmt28.cot, so a
// mismatch in one of a pair points at its own decoding.
INSTANTIATE_TEST_SUITE_P(
    Untiled, LineDecoderSamples,
    testing::Values(SampleCase{"frmt02.cot", 1, 26968}, SampleCase{"8bit_rgb.cot", 2, 4855},
                    SampleCase{"uint32.cot", 1, 4672}, SampleCase{"frmt09.cot", 1, 23035},
                    SampleCase{"frmt10.cot", 1, 47031}, SampleCase{"frmt24.cit", 1, 23035},
                    SampleCase{"frmt27.cot", 2, 45616}, SampleCase{"frmt28.cot", 2, 45616}),
    [](const testing::TestParamInfo<SampleCase>& param) {
        std::string name = param.param.file;
        // GoogleTest names may hold only letters, digits and underscores, and must differ within
        // the suite; a second band of the same file would need the band in its name.
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

// The recorded checksum of a known sequence, so that a fault in the helper shows apart
// from one in a decoder: values 0..21 give sum(v % P[v % 11]).
TEST(PeerChecksumHelper, StepsThePrimesAcrossSamplesAndWraps) {
    // The samples are 40 to 61, two trips round the eleven primes, so sample 11 (51) is taken
    // modulo 7 again. The total is 112 + 155 = 267.
    std::vector<std::uint64_t> samples;
    for (std::uint64_t v = 0; v < 22; ++v) samples.push_back(v + 40);
    // 40%7 + 41%11 + 42%13 + 43%17 + 44%19 + 45%23 + 46%29 + 47%31 + 48%37 + 49%41 + 50%43,
    // then 51%7 + 52%11 + ... + 61%43.
    const std::uint16_t want = 5 + 8 + 3 + 9 + 6 + 22 + 17 + 16 + 11 + 8 + 7 +  //
                               2 + 8 + 1 + 3 + 18 + 10 + 27 + 27 + 22 + 19 + 18;
    EXPECT_EQ(PeerChecksum(samples), want);
    // 6 is below every prime in the cycle, so each sample adds 6. The sum 420000 passes 16 bits
    // and leaves 420000 - 6 * 65536 = 26784.
    EXPECT_EQ(PeerChecksum(std::vector<std::uint64_t>(70000, 6)), (70000u * 6u) & 0xFFFFu);
}

}  // namespace
}  // namespace qztest
