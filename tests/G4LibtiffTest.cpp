// Type 24 reads compared with libtiff's Group 4 codec: images encoded by libtiff (FillOrder 2,
// one strip), wrapped in a type 24 file, must read back bit for bit as libtiff decodes the
// same strip, and as the image that was encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "G4Bits.h"
#include "G4DecodeComparison.h"
#include "LibtiffG4.h"
#include "ReadHelpers.h"
#include "core/format/IngrHeader.h"

namespace {

using qztest::Bytes;
using Image = std::vector<Bytes>;

// A bilevel image drawn pixel by pixel; black(x, y) says which pixels are black.
Image Draw(std::uint32_t width, std::uint32_t lines,
           const std::function<bool(std::uint32_t, std::uint32_t)>& black) {
    // A row takes whole bytes, so width 9 needs two. Pixel 0 is the top bit of byte 0, and pixel
    // 10 is 0x20 in byte 1. Starting from zero keeps white pixels and the bits past the width
    // clear, which the whole-row comparisons below depend on.
    Image image(lines, Bytes((width + 7) / 8, 0));
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (black(x, y))
                image[y][x / 8] = static_cast<std::uint8_t>(image[y][x / 8] | (0x80u >> (x % 8)));
        }
    }
    return image;
}

// Clears the bits after the last pixel of each row.
Image WithoutPadding(Image image, std::uint32_t width) {
    // Without this return a width of 8 would shift the mask by 8 and wipe the last byte. For width
    // 9 the shift is 7, and the mask's low byte 0x80 keeps the one pixel there.
    if (width % 8 == 0) return image;
    for (Bytes& row : image)
        row.back() = static_cast<std::uint8_t>(row.back() & (0xFF << (8 - width % 8)));
    return image;
}

struct ImageCase {
    std::string name;
    std::uint32_t width;
    std::uint32_t lines;
    std::function<bool(std::uint32_t, std::uint32_t)> black;
};

std::vector<ImageCase> ImageCases() {
    // A hash of seed and position stands in for a random generator, so a pixel's colour depends on
    // nothing else and every run draws the same image. The inner lambda captures by value because
    // it outlives this call.
    auto noise = [](unsigned seed, unsigned percent) {
        return [seed, percent](std::uint32_t x, std::uint32_t y) {
            std::uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return h % 100 < percent;
        };
    };
    auto hatching = [](std::uint32_t x, std::uint32_t y) {
        return (x + y) % 11 < 2 || (x + 3 * y) % 17 == 0;
    };
    auto lines = [](std::uint32_t x, std::uint32_t y) {
        return y % 9 == 0 || x % 13 == 4 || x == y;
    };
    // Text-like blobs: small filled rectangles and discs on a grid of cells.
    auto blobs = [](std::uint32_t x, std::uint32_t y) {
        // Cells are 12 by 16 pixels: cx and cy pick the shape, u and v are the place inside the
        // cell. Pixel (27, 20) lies in cell (2, 1) at u = 3, v = 4; (14 + 3) % 5 is 2, the
        // vertical stroke, so it is black.
        const std::uint32_t cx = x / 12, cy = y / 16, u = x % 12, v = y % 16;
        switch ((cx * 7 + cy * 3) % 5) {
            case 0:
                return u >= 2 && u < 9 && v >= 3 && v < 13;
            case 1:
                // The differences are unsigned and wrap for u below 6 or v below 8, but their
                // squares wrap back: u = 4 still gives 4.
                return (u - 6) * (u - 6) + (v - 8) * (v - 8) < 20 &&
                       (u - 6) * (u - 6) + (v - 8) * (v - 8) > 6;
            case 2:
                return (u == 3 || u == 4) && v > 1 && v < 14;
            case 3:
                return v == 7 || (u + v) % 6 == 0;
            default:
                return false;
        }
    };
    // Long runs: a black bar with a gap, and a row split in two black halves.
    auto longRuns = [](std::uint32_t x, std::uint32_t y) {
        // Rows with y % 4 == 0 stay white, so the bar after them is coded against an empty line.
        // From width 5200 on it is 5190 pixels long, which takes the make-up word 2560 twice.
        // Below width 2701 the gap lies outside the image and its row is all black.
        return (y % 4 == 1 && x >= 10 && x < 5200) || (y % 4 == 2 && x != 2700) ||
               (y % 4 == 3 && x > 2561);
    };
    std::vector<ImageCase> cases;
    for (std::uint32_t width :
         {1u, 2u, 7u, 8u, 9u, 15u, 17u, 31u, 33u, 63u, 64u, 65u, 100u, 189u, 1000u, 1728u, 2047u}) {
        const std::string w = " " + std::to_string(width);
        cases.push_back({"noise 50%" + w, width, 24, noise(width, 50)});
        // With the seed of the case above, these black pixels would all be among the black ones
        // there, as both compare the same hash with a percentage.
        cases.push_back({"noise 5%" + w, width, 24, noise(width + 1, 5)});
        cases.push_back({"hatching" + w, width, 24, hatching});
        cases.push_back({"lines" + w, width, 30, lines});
        cases.push_back({"blobs" + w, width, 40, blobs});
    }
    for (std::uint32_t width : {1u, 13u, 2560u, 5000u}) {
        const std::string w = " " + std::to_string(width);
        cases.push_back(
            {"all white" + w, width, 5, [](std::uint32_t, std::uint32_t) { return false; }});
        cases.push_back(
            {"all black" + w, width, 5, [](std::uint32_t, std::uint32_t) { return true; }});
    }
    // These widths lie around 2560, the longest make-up word, and at sums with it: 2624 is 2560 +
    // 64, 2688 is 2560 + 128 and 5125 is twice 2560 plus 5.
    for (std::uint32_t width : {2559u, 2560u, 2561u, 2624u, 2688u, 5125u, 6000u}) {
        const std::string w = " " + std::to_string(width);
        cases.push_back({"long runs" + w, width, 12, longRuns});
        cases.push_back({"noise 1%" + w, width, 8, noise(width, 1)});
    }
    return cases;
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Larger pictures like the ones users read: a drawing (frames and grid lines of several
// weights, hatched areas, lettering, scanner noise) and a dense text page at fine
// resolution, each in a few variants.
std::vector<ImageCase> LargeImageCases() {
    std::vector<ImageCase> cases;
    for (std::uint32_t seed : {1u, 2u}) {
        // The pitch is 78 for seed 1 and 95 for seed 2, so the variants differ in the spacing of
        // their grid as well as in line weight and noise.
        const std::uint32_t pitch = 61 + 17 * seed;
        auto drawing = [seed, pitch](std::uint32_t x, std::uint32_t y) {
            // The margin has to be tested before the frame, whose wider limits would otherwise
            // paint it black. For seed 1 the left side of the frame is then x = 41 to 44.
            if (x < 40 + seed || y < 30 || x > 2960 || y > 1975) return false;
            if (x < 44 + seed || y < 34 || x > 2956 || y > 1971) return true;  // the frame
            if (y % pitch < 1 + seed || x % (pitch + 40) < 2) return true;     // grid lines
            if ((x + 2 * y) % 997 < 3) return true;                            // diagonals
            if (x > 700 && x < 1300 && y > 400 && y < 900 && (x + y) % 9 < 2) return true;
            const std::uint32_t cx = x / 14, cy = y / 22, u = x % 14, v = y % 22;
            if (y > 1500 && y < 1900 && x > 1800 && (cx * 5 + cy * 7 + seed) % 4 != 0) {
                if ((u == 2 || u == 3 || v == 4 || v == 14) && u < 11 && v > 3 && v < 15)
                    return true;  // lettering
            }
            // Only pixels no earlier test made black get here, so noise adds specks and never
            // breaks a line.
            return Hash(x, y, seed) % 1000 < 3;  // noise
        };
        cases.push_back(
            {"drawing 3000x2000, variant " + std::to_string(seed), 3000, 2000, drawing});
        auto text = [seed](std::uint32_t x, std::uint32_t y) {
            // Rows 37 to 47 of every 48 are the gap between text lines. Returning here keeps
            // margins and gaps free of the specks added at the end.
            if (x < 150 || x > 2250 || y < 120 || y % 48 > 36) return false;
            const std::uint32_t cx = x / 26, cy = y / 48, u = x % 26, v = y % 48;
            // The hash takes the cell and not the pixel, so all pixels of a cell agree on one
            // glyph number from 0 to 8.
            const std::uint32_t glyph = Hash(cx, cy, seed) % 9;
            if (glyph == 0) return false;  // a space
            const bool stem = u >= 4 + glyph % 3 && u < 9 + glyph % 3 && v > 6;
            const bool bowl = (u - 13) * (u - 13) + (v - 24) * (v - 24) < 64 + 8 * glyph &&
                              (u - 13) * (u - 13) + (v - 24) * (v - 24) > 30;
            const bool bar = glyph % 2 == 0 && v >= 20 && v < 25 && u < 22;
            return stem || bowl || bar || Hash(x, y, seed + 7) % 2000 == 0;
        };
        cases.push_back({"text page 2400x1600, variant " + std::to_string(seed), 2400, 1600, text});
    }
    return cases;
}

// A failed ASSERT returns from this function, so the cases after the failing one are not run.
void ExpectReadAsLibtiffDecodes(const std::vector<ImageCase>& cases) {
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = Draw(c.width, c.lines, c.black);
        const Bytes strip = qztest::EncodeG4WithLibtiff(c.width, image);
        const Image libtiffRows =
            WithoutPadding(qztest::DecodeG4WithLibtiff(c.width, c.lines, strip), c.width);
        // Checked before the reader is called, so that a later mismatch cannot come from the
        // encoding or from libtiff's decoding.
        ASSERT_EQ(libtiffRows, image) << "libtiff's round trip";

        const qztest::ReadOutcome outcome =
            qztest::ReadBytes(qztest::Type24File(c.width, c.lines, strip));
        ASSERT_EQ(outcome.status, S_OK);
        const std::size_t rowBytes = (c.width + 7) / 8;
        for (std::uint32_t line = 0; line < c.lines; ++line) {
            const Bytes row = qztest::DibImageLine(outcome.block, line);
            // Pixel bytes as libtiff gives them, then padding bytes of 0.
            Bytes want = libtiffRows[line];
            // Filling up with zeros also tests the row's padding: at width 9, a DIB row of 4 bytes
            // must end in two zero bytes after its 2 pixel bytes.
            want.resize(row.size(), 0);
            ASSERT_EQ(row, want) << "line " << line << " (" << rowBytes << " pixel bytes)";
        }
    }
}

TEST(Type24Libtiff, ReadsEveryImageAsLibtiffDecodesIt) {
    ExpectReadAsLibtiffDecodes(ImageCases());
}

TEST(Type24Libtiff, ReadsLargeImagesAsLibtiffDecodesThem) {
    ExpectReadAsLibtiffDecodes(LargeImageCases());
}

// The table-driven decode and the bit-by-bit reference on libtiff's strips, as coded and
// with single bits turned over (damage after many sound lines), with fills of 1024 bytes
// and of odd sizes.
TEST(G4TableDecode, LibtiffStripsDecodeAsStepwise) {
    std::vector<ImageCase> cases = ImageCases();
    for (ImageCase& c : LargeImageCases()) cases.push_back(std::move(c));
    // The fixed seed makes the same bits flip in every run, so a failure can be repeated.
    std::mt19937 random(65);
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = Draw(c.width, c.lines, c.black);
        const Bytes strip = qztest::EncodeG4WithLibtiff(c.width, image);
        const auto width = static_cast<std::int32_t>(c.width);
        const auto lines = static_cast<std::int32_t>(c.lines);
        const qztest::G4DecodeRecord sound =
            qztest::ExpectSameDecodeOfData(strip, {}, width, lines, "as coded");
        // The loop below indexes the recorded lines by image line, so their number must be right
        // first.
        ASSERT_EQ(sound.lines.size(), c.lines);
        const std::size_t rowBytes = (c.width + 7) / 8;
        for (std::size_t line = 0; line < c.lines; ++line) {
            // A recorded row may be longer than the pixels need, so just its first rowBytes bytes
            // are compared. The braces make a one-row image for WithoutPadding, and [0] takes the
            // row out again.
            ASSERT_EQ(Bytes(sound.lines[line].row.begin(),
                            sound.lines[line].row.begin() + static_cast<long>(rowBytes)),
                      WithoutPadding({image[line]}, c.width)[0])
                << "line " << line;
        }
        // Code words are not aligned to bytes, so one can start in one fill and end in the next.
        // Short fills put such seams close to the start of the strip.
        qztest::ExpectSameDecodeOfData(strip, {5, 1, 0, 700}, width, lines, "odd fills");
        // The large pictures have 3.84 and 6 million pixels and get 12 flips; the small cases stay
        // below 100000 and get 2.
        const int flips = c.width * c.lines > 1000000 ? 12 : 2;
        for (int flip = 0; flip < flips; ++flip) {
            Bytes damaged = strip;
            const std::size_t at = random() % damaged.size();
            damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << (random() % 8)));
            // A damaged strip has no right picture to compare with, so the test asks only that
            // both decoders do the same with it.
            qztest::ExpectSameDecodeOfData(damaged, {}, width, lines,
                                           "bit turned over in byte " + std::to_string(at));
        }
    }
}

// A file that cannot be opened gives an empty result and no error, so the caller has to check the
// size.
Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Type24, SampleMatchesLibtiff) {
    if (qztest::SamplesDirectory().empty()) GTEST_SKIP() << "no sample files";
    const Bytes file = ReadWholeFile(qztest::SamplesDirectory() / "frmt24.cit");
    ASSERT_GT(file.size(), 1024u);
    std::uint8_t block1[qz::headerBlockSize] = {};
    std::copy(file.begin(), file.begin() + qz::headerBlockSize, block1);
    const qz::IngrHeader header = qz::ParseHeaderBlock1(block1);
    ASSERT_EQ(header.dataTypeCode, 24);
    // The header's length varies with its words-to-follow field, so the strip's start is computed
    // from it; the strip is taken to run to the end of the file.
    const auto offset = static_cast<std::size_t>(qz::DataOffset(header.wordsToFollow));
    const std::uint32_t width = header.pixelsPerLine;
    const std::uint32_t lines = header.numberOfLines;
    const std::vector<Bytes> expected = qztest::DecodeG4WithLibtiff(
        width, lines, Bytes(file.begin() + static_cast<long>(offset), file.end()));

    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    // The loop fetches rows by line number, so the heights have to agree before it starts.
    ASSERT_EQ(qztest::ParseDib(outcome.block).height, static_cast<std::int32_t>(lines));
    std::size_t blackPixels = 0;
    for (std::uint32_t line = 0; line < lines; ++line) {
        Bytes have = qztest::DibImageLine(outcome.block, line);
        // Here the reader's row is cut to libtiff's length, so padding bytes of the DIB row are
        // not compared.
        have.resize(expected[line].size());
        EXPECT_EQ(have, expected[line]) << "line " << line;
        // Two blank pictures would match as well, so the set bits are counted to show that the
        // comparison covered some drawing.
        for (std::uint8_t b : have) blackPixels += static_cast<std::size_t>(__builtin_popcount(b));
    }
    EXPECT_GT(blackPixels, 0u) << "the sample is not blank";
}

}  // namespace
