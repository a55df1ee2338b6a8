// Data type 27: colour planes coded with byte runs, read into the 24-bit bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <string>

#include "CountingMemory.h"
#include "ReadHelpers.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/platform/ByteStream.h"
#include "ingr/BottomUpRows.h"

namespace {

using qztest::Bytes;
using qztest::IngrFileBuilder;

// Checks the decoding of byte-run coded colour planes, first as single planes unpacked straight
// from a memory stream, then as whole files read into a 24-bit bitmap. An image line is coded as
// three planes in the order red, green, blue, while the bitmap stores blue, green, red for each
// pixel and the bottom line first. Hand-written tables pin down the packet rules, the order of the
// planes and the end of the data. For large random images and the sample picture, a plain
// reference decoder works out the expected pixels from the same file bytes that the reader gets.
IngrFileBuilder Type27(std::uint32_t width, std::uint32_t lines, Bytes data) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 27;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.data = std::move(data);
    return builder;
}

// Each byte becomes two hex digits and a space, so {0x0A, 0xFE} gives "0A FE ". The failure
// messages rely on that last space when they put "want " straight behind the text.
std::string Show(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

Bytes Repeated(std::size_t count, std::uint8_t value) {
    // Round brackets choose the count-and-value constructor; braces would ask for a list holding
    // the two numbers as elements.
    return Bytes(count, value);
}

// A literal packet of 127 bytes 100, 101, ... 226.
Bytes Literal127() {
    Bytes packet(128);
    // 0x7F is the largest count that is still positive as a signed byte, so no literal can be
    // longer than this one.
    packet[0] = 0x7F;
    // The typed start value makes iota count in bytes. The last of the 127 values is 100 + 126 =
    // 226, so nothing wraps.
    std::iota(packet.begin() + 1, packet.end(), std::uint8_t{100});
    return packet;
}

struct PlaneCase {
    const char* name;
    std::uint32_t width;
    Bytes code;
    Bytes plane;
    std::size_t consumed;    // bytes of `code` read
    bool dataEnds = false;  // the plane runs into the end of the data
};

const PlaneCase planeCases[] = {
    {"literal and repeat", 3, {0x02, 0x0A, 0x14, 0xFE, 0x1E}, {0x0A, 0x14, 0x1E}, 5},
    {"zero count drops one byte",
     4,
     {0x02, 0x0A, 0x14, 0x00, 0x63, 0xFE, 0x07},
     {0x0A, 0x14, 0x07, 0x07},
     7},
    {"80 gives 128 copies",
     130,
     {0x80, 0x05, 0x02, 0x06, 0x07},
     qztest::Concat({Repeated(128, 0x05), Bytes{0x06, 0x07}}),
     5},
    {"FF gives one copy", 2, {0xFF, 0x09, 0xFF, 0x08, 0xFF}, {0x09, 0x08}, 4},
    {"literal past the plane end is read in full",
     3,
     qztest::Concat({Literal127(), Bytes{0x01, 0x02}}),
     {100, 101, 102},
     128},
    {"repeat past the plane end takes two bytes",
     3,
     {0x02, 0x0A, 0x14, 0xFC, 0x05, 0x01},
     {0x0A, 0x14, 0x05},
     5},
    {"width 0 reads nothing", 0, {0x01, 0x02}, {}, 0},
    // The end of the file reads as 0xFF: a missing count is a repeat of one 0xFF.
    {"file ends at a count", 3, {0x01, 0x07}, {0x07, 0xFF, 0xFF}, 2, true},
    {"file ends inside a literal", 5, {0x04, 0x01, 0x02}, {0x01, 0x02, 0xFF, 0xFF, 0xFF}, 3, true},
    {"file ends before a repeat value", 3, {0x01, 0x07, 0xFD}, {0x07, 0xFF, 0xFF}, 3, true},
    {"file ends inside a zero-count packet", 2, {0x00}, {0xFF, 0xFF}, 1, true},
    {"file ends in the dropped part of a literal", 1, {0x05, 0x01, 0x02}, {0x01}, 3, true},
    {"empty file", 4, {}, {0xFF, 0xFF, 0xFF, 0xFF}, 0, true},
};

// One plane-line as the filter reads it (the core's byte runs, read leniently), followed by
// a marker line of `width` bytes 0x5A where the plane's packets end: the marker decodes
// whole only when the plane took exactly its `consumed` bytes. Where the plane runs into the
// end of the data, the case is decoded alone.
Bytes MarkerPackets(std::uint32_t width) {
    Bytes packets;
    for (std::uint32_t left = width; left != 0;) {
        const std::uint32_t copies = left < 128 ? left : 128;
        packets.push_back(static_cast<std::uint8_t>(256 - copies));
        packets.push_back(0x5A);
        left -= copies;
    }
    return packets;
}

TEST(Type27, PlaneRunsReadLeniently) {
    constexpr std::uint8_t untouched = 0xCC;
    for (const PlaneCase& c : planeCases) {
        const bool endsInData = !c.dataEnds;
        const Bytes data =
            c.dataEnds ? c.code
                       : qztest::Concat({Bytes(c.code.begin(), c.code.begin() + static_cast<std::ptrdiff_t>(c.consumed)),
                                         MarkerPackets(c.width)});
        qz::MemoryByteStream file(data.data(), data.size());
        const qz::LineShape shape{29, c.width, 2, false};
        const auto decoder = qz::MakeLineDecoder(shape, file, nullptr, qz::FilterLineOptions());
        ASSERT_NE(decoder, nullptr) << c.name;
        Bytes plane(c.width + 1, untouched);  // one guard byte behind the plane
        decoder->DecodeLine(plane.data());
        const Bytes have(plane.begin(), plane.end() - 1);
        EXPECT_EQ(have, c.plane) << c.name << ": have " << Show(have) << "want " << Show(c.plane);
        EXPECT_EQ(plane.back(), untouched) << c.name << ": wrote behind the plane";
        if (!endsInData) continue;
        Bytes marker(c.width, untouched);
        EXPECT_TRUE(decoder->DecodeLine(marker.data())) << c.name << ": bytes read";
        EXPECT_EQ(marker, Bytes(c.width, 0x5A)) << c.name << ": bytes read";
    }
}

// The number of lines and the stride are both taken from `imageLines`, so a case needs at least
// one line, and its lines must all have the same padded length.
struct ImageCase {
    const char* name;
    std::uint32_t width;
    Bytes data;
    std::vector<Bytes> imageLines;  // top line first, blue green red per pixel, with padding
};

// In "two pixels" red is 0A 14, green is two copies of 1E and blue is 28 32, coded as two literals
// of one byte. Interleaved, that is 28 1E 0A and 32 1E 14, and two zero bytes bring the row from 6
// to 8.
const ImageCase imageCases[] = {
    {"two pixels",
     2,
     {0x02, 0x0A, 0x14, /* green */ 0xFE, 0x1E, /* blue */ 0x01, 0x28, 0x01, 0x32},
     {{0x28, 0x1E, 0x0A, 0x32, 0x1E, 0x14, 0x00, 0x00}}},
    {"each plane starts behind the packet that ended the one before",
     3,
     qztest::Concat({Literal127(), {0x02, 0x0A, 0x14, 0xFC, 0x05}, {0x03, 0x01, 0x02, 0x03}}),
     {{0x01, 0x0A, 100, 0x02, 0x14, 101, 0x03, 0x05, 102, 0, 0, 0}}},
    {"width 1, first line on top",
     1,
     {0xFF, 0x10, 0xFF, 0x20, 0xFF, 0x30, /* line 2 */ 0x01, 0x40, 0x01, 0x50, 0x01, 0x60},
     {{0x30, 0x20, 0x10, 0}, {0x60, 0x50, 0x40, 0}}},
    {"width 5",
     5,
     {0xFB, 0x01, 0xFB, 0x02, 0xFB, 0x03, /* line 2 */ 0x05, 1, 2, 3, 4, 5, 0xFB, 0, 0x00, 0x77,
      0xFB, 9},
     {{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 0},
      {9, 0, 1, 9, 0, 2, 9, 0, 3, 9, 0, 4, 9, 0, 5, 0}}},
    // The file ends: every plane byte from there on is 255, the padding stays 0.
    {"file ends inside a literal",
     3,
     {0x03, 0x01, 0x02, 0x03, /* green */ 0x02, 0x04},
     {{0xFF, 0x04, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0x03, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}}},
    {"file ends inside a repeat",
     1,
     {0xFC, 0x10, /* green */ 0xFE},
     {{0xFF, 0xFF, 0x10, 0}, {0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}}},
};

TEST(Type27, Images) {
    for (const ImageCase& c : imageCases) {
        const auto lines = static_cast<std::uint32_t>(c.imageLines.size());
        const qztest::ReadOutcome outcome =
            qztest::ReadBytes(Type27(c.width, lines, c.data).Build());
        // Stops here on failure, because the checks below take the returned block apart.
        ASSERT_EQ(outcome.status, S_OK) << c.name;
        EXPECT_EQ(outcome.description, u"Intergraph Type 27") << c.name;
        const qztest::DibInfo info = qztest::ParseDib(outcome.block);
        EXPECT_EQ(info.width, static_cast<std::int32_t>(c.width)) << c.name;
        EXPECT_EQ(info.height, static_cast<std::int32_t>(lines)) << c.name;
        EXPECT_EQ(info.bitCount, 24) << c.name;
        const std::size_t stride = c.imageLines[0].size();
        EXPECT_EQ(info.sizeImage, stride * lines) << c.name;
        // The pixels follow the 40-byte header directly, as a 24-bit bitmap has no palette here.
        EXPECT_EQ(outcome.block.size(), 40 + stride * lines) << c.name;
        for (std::size_t line = 0; line < c.imageLines.size(); ++line) {
            // DibImageLine counts from the top, as the table does, although the block holds the
            // bottom line first.
            const Bytes have = qztest::DibImageLine(outcome.block, line);
            EXPECT_EQ(have, c.imageLines[line])
                << c.name << ", line " << line << ": have " << Show(have) << "want "
                << Show(c.imageLines[line]);
        }
    }
}

TEST(Type27, ImagesWithoutData) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t lines;
        std::uint16_t wordsToFollow;
        Bytes pixels;  // the whole pixel area
    };
    const Case cases[] = {
        {"no lines", 5, 0, 0x01FE, {}},
        {"no width, many lines", 0, 100000, 0x01FE, {}},
        {"data offset past the end",
         2,
         2,
         0x0AFE,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        IngrFileBuilder builder = Type27(c.width, c.lines, {0x01, 0x02, 0x01, 0x03, 0x01, 0x04});
        // The data starts at 2 * (words + 2): 0x01FE gives 1024, where the builder's data lies,
        // and 0x0AFE gives 5632.
        builder.wordsToFollow = static_cast<std::int16_t>(c.wordsToFollow);
        Bytes file = builder.Build();
        // Leaves 1024 bytes, well short of offset 5632. Every plane byte then reads as 0xFF, while
        // the two padding bytes of each row stay 0.
        if (c.wordsToFollow != 0x01FE) file.resize(1024);
        const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
        ASSERT_EQ(outcome.status, S_OK) << c.name;
        EXPECT_EQ(Bytes(outcome.block.begin() + 40, outcome.block.end()), c.pixels) << c.name;
    }
}

TEST(Type27, EveryAllocationFailureIsHandled) {
    // Steps: the red, green and blue plane buffers, the block, its lock. The plane buffers
    // are obtained also when there are no pixels in a line, but not without lines.
    const Bytes code = {0xFD, 0x01, 0xFD, 0x02, 0xFD, 0x03, 0xFD, 0x04, 0xFD, 0x05, 0xFD, 0x06};
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t lines;
        int steps;
    };
    // 0xFD is -3, so in the 3 x 2 case one packet fills one plane and the six packets serve both
    // lines exactly.
    for (const Case& c :
         {Case{"3 x 2", 3, 2, 5}, Case{"no lines", 3, 0, 2}, Case{"no width", 0, 2, 5}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            qztest::ExpectEveryAllocationFailureHandled(Type27(c.width, c.lines, code).Build()),
            c.steps);
    }
}

TEST(Type27, BitmapTooLargeIsRefusedBeforeAnyBuffer) {
    // 0x7FFFFFFF pixels of 3 bytes do not fit in a 32-bit block.
    const Bytes file = Type27(0x7FFFFFFF, 1, {0x01, 0x02}).Build();
    qztest::CountingMemory memory;
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file, &memory);
    EXPECT_EQ(outcome.status, E_OUTOFMEMORY);
    EXPECT_TRUE(outcome.resultsUntouched);
    EXPECT_EQ(memory.Current().steps, 0);
    EXPECT_EQ(memory.Current().liveBuffers, 0);
}

// The planes decoded from the documented packet rules, one byte at a time, as a reference.
Bytes ReferenceType27(const Bytes& file, std::size_t dataOffset, std::size_t width,
                      std::size_t lines, std::size_t stride) {
    // Starting from zero gives the padding its value, since the loops below write only 3 * width
    // bytes of each row.
    Bytes pixels(stride * lines, 0);
    std::size_t at = dataOffset;
    // Past the end `at` stays put and 0xFF comes back. As a count that is -1, which adds one byte,
    // so the loop over a plane also finishes on a file that was cut off.
    auto next = [&]() -> std::uint8_t { return at < file.size() ? file[at++] : 0xFF; };
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t colour = 0; colour < 3; ++colour) {  // red, green, blue
            Bytes plane;
            // The last packet is carried out in full and may make `plane` longer than `width`. The
            // surplus is not copied, but its code bytes are used up, so the next plane starts
            // behind them.
            while (plane.size() < width) {
                const auto count = static_cast<std::int8_t>(next());
                if (count > 0) {
                    for (int i = 0; i < count; ++i) plane.push_back(next());
                } else {
                    // Read before the loop, so that a count of 0 also takes its byte.
                    const std::uint8_t value = next();
                    for (int i = 0; i < -count; ++i) plane.push_back(value);
                }
            }
            for (std::size_t x = 0; x < width; ++x) {
                // Red is colour 0 and lands at offset 2 of the pixel, blue at offset 0. With 2
                // lines and a stride of 8, red of pixel 1 in the top line goes to 1 * 8 + 3 + 2 =
                // 13.
                pixels[(lines - 1 - line) * stride + 3 * x + 2 - colour] = plane[x];
            }
        }
    }
    return pixels;
}

// Random packets of every kind for `lines` lines of `width` pixels; each plane's last packet
// may run past its end, as a literal or a repeat.
Bytes RandomPlanes(std::uint32_t width, std::uint32_t lines, std::mt19937& random) {
    Bytes code;
    for (std::uint32_t plane = 0; plane < 3 * lines; ++plane) {
        std::uint32_t x = 0;
        while (x < width) {
            // Of the eight kinds, one is a zero count, three are repeats and four are literals. A
            // zero count does not advance `x`, so several may follow each other.
            const auto kind = static_cast<std::uint32_t>(random() % 8);
            if (kind == 0) {  // zero count: one byte dropped
                code.push_back(0x00);
                code.push_back(static_cast<std::uint8_t>(random()));
            } else if (kind < 4) {
                const auto copies = static_cast<std::uint32_t>(1 + random() % 128);
                // This is the negative count as a byte: 1 copy gives 0xFF, 128 copies give 0x80.
                code.push_back(static_cast<std::uint8_t>(256 - copies));
                code.push_back(static_cast<std::uint8_t>(random()));
                x += copies;
            } else {
                // Stays within 1 to 127, because 0 would drop a byte and 128 would be read as a
                // repeat.
                const auto literal = static_cast<std::uint32_t>(1 + random() % 127);
                code.push_back(static_cast<std::uint8_t>(literal));
                for (std::uint32_t i = 0; i < literal; ++i)
                    code.push_back(static_cast<std::uint8_t>(random()));
                x += literal;
            }
        }
    }
    return code;
}

TEST(Type27, LargeImagesMatchTheReference) {
    // Images whose code spans several pieces of the reader's window, whole and cut off at
    // places on both sides of the 32 KiB pieces, inside and between packets.
    std::mt19937 random(27);
    // The fixed seed makes the packets the same on each run. The generator runs on from one width
    // to the next, so changing the list or its order changes the later images.
    for (const std::uint32_t width : {1000u, 333u, 129u, 17u}) {
        const std::uint32_t lines = 200000 / width;
        const Bytes code = RandomPlanes(width, lines, random);
        // Rounds the row up to whole 32-bit units: width 333 has 999 bytes and gets a stride of
        // 1000.
        const std::size_t stride = (width * 24 + 31) / 32 * 4;
        // No size here may exceed code.size(), since it is used as an offset from code.begin().
        // Smaller images or other packet lengths have to keep the code above 70000 bytes.
        for (const std::size_t kept :
             {code.size(), code.size() - 1, std::size_t{70000}, std::size_t{32897},
              std::size_t{32896}, std::size_t{32767}, std::size_t{129}, std::size_t{1}}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", code bytes " + std::to_string(kept));
            const Bytes file =
                Type27(width, lines, Bytes(code.begin(), code.begin() + static_cast<long>(kept)))
                    .Build();
            const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
            ASSERT_EQ(outcome.status, S_OK);
            const Bytes want = ReferenceType27(file, 1024, width, lines, stride);
            const Bytes have(outcome.block.begin() + 40, outcome.block.end());
            // Must hold before the comparison, because mismatch reads `want` for as long as `have`
            // lasts.
            ASSERT_EQ(have.size(), want.size());
            // Reporting only the first difference avoids printing two pixel areas of some 600000
            // bytes.
            const auto differ = std::mismatch(have.begin(), have.end(), want.begin());
            EXPECT_TRUE(differ.first == have.end())
                << "first difference at pixel byte " << (differ.first - have.begin());
        }
    }
}

TEST(Type27, SampleFile) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no sample folder";
    std::ifstream in(samples / "frmt27.cot", std::ios::binary);
    // The extra brackets around the first argument keep this from being parsed as a function
    // declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 1024u);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    const qztest::DibInfo info = qztest::ParseDib(outcome.block);
    ASSERT_EQ(info.width, 150);
    ASSERT_EQ(info.height, 100);
    // The word is stored low byte first. The file size checked above ensures that bytes 2 and 3
    // exist.
    const std::size_t wordsToFollow = static_cast<std::size_t>(file[2] | file[3] << 8);
    // 150 pixels take 450 bytes, padded to a stride of 452.
    const Bytes want = ReferenceType27(file, 2 * (wordsToFollow + 2), 150, 100, 452);
    const Bytes have(outcome.block.begin() + 40, outcome.block.end());
    EXPECT_EQ(have, want);
    // A real picture, not a white page: many different byte values.
    std::vector<bool> seen(256);
    for (std::uint8_t b : have) seen[b] = true;
    // A white page would show just two values, 255 for the pixels and 0 for the padding.
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 64);
}

}  // namespace
