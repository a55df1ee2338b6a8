// Damaged and hostile files: what a read costs follows the bytes of the file and of the
// bitmap it hands back, not the sizes a header claims; a file that ends early never shows
// pixels it does not hold; a name that is no regular file is refused at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "CountingMemory.h"
#include "G4Bits.h"
#include "G4TestDecoder.h"
#include "ReadHelpers.h"
#include "TiledFileBuilder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using qztest::Bytes;
using qztest::IngrFileBuilder;

Bytes Header(std::uint16_t dataType, std::uint32_t width, std::uint32_t lines,
             std::uint8_t orientation = 0, Bytes data = {}) {
    IngrFileBuilder builder;
    builder.wordsToFollow = 0x00FE;  // one header block: the data starts at 512
    builder.dataTypeCode = dataType;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.scanlineOrientation = orientation;
    builder.data = std::move(data);
    return builder.Build();
}

// A type 65 header, its tile directory and `heldEntries` blank entries, however many tiles
// the grid has.
Bytes TiledHeader(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize,
                  std::uint8_t orientation, std::size_t heldEntries) {
    const std::vector<qztest::TileEntryValues> entries(heldEntries, {0, 0});
    return Header(65, width, lines, orientation, qztest::BuildTileDirectory(24, tileSize, entries));
}

// The bytes of each pixel row that hold pixels; padding is left out.
bool EveryPixelByteIs(const Bytes& block, std::uint8_t value) {
    const qztest::DibInfo info = qztest::ParseDib(block);
    const std::size_t pixelBytes = (static_cast<std::size_t>(info.width) * info.bitCount + 7) / 8;
    const std::size_t stride = (pixelBytes + 3) / 4 * 4;
    const std::size_t rows = pixelBytes == 0 ? 0 : static_cast<std::size_t>(info.height);
    const std::size_t start = qztest::PixelOffset(info);
    if (start + stride * rows > block.size()) return false;
    for (std::size_t row = 0; row < rows; ++row) {
        const auto first = block.begin() + static_cast<std::ptrdiff_t>(start + row * stride);
        if (!std::all_of(first, first + static_cast<std::ptrdiff_t>(pixelBytes),
                         [value](std::uint8_t b) { return b == value; }))
            return false;
    }
    return true;
}

struct Read {
    qztest::ReadOutcome outcome;
    long long peakWorkBytes;
};

Read ReadCountingWork(const Bytes& file) {
    qztest::CountingMemory memory;
    Read read{qztest::ReadBytes(file, &memory), 0};
    read.peakWorkBytes = memory.Current().peakBytes;
    return read;
}

TEST(HostileFiles, HeadersThatClaimMoreThanTheFileHolds) {
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t width;  // of the bitmap handed back
        std::int32_t height;
        std::uint8_t blank;  // every pixel byte: white, or palette entry 0 of a tiled picture
    };
    const Case cases[] = {
        {"type 24, 2^27 wide, one line, no data", Header(24, 1u << 27, 1), 1 << 27, 1, 0x00},
        {"type 24, 2^27 wide, no lines", Header(24, 1u << 27, 0), 1 << 27, 0, 0x00},
        {"type 24, 1 wide, 2^22 lines, no data", Header(24, 1, 1u << 22), 1, 1 << 22, 0x00},
        {"type 24, 64 x 32, one byte 0x24", Header(24, 64, 32, 0, {0x24}), 64, 32, 0x00},
        {"type 2, 1 wide, 2^22 lines, no data", Header(2, 1, 1u << 22), 1, 1 << 22, 0xFF},
        {"type 9, 2^24 wide, 8 lines, no data", Header(9, 1u << 24, 8), 1 << 24, 8, 0xFF},
        {"type 27, 2^26 wide, no lines", Header(27, 1u << 26, 0), 1 << 26, 0, 0x00},
        {"type 65, 2^31 - 1 wide, no lines, turned clockwise",
         TiledHeader(0x7FFFFFFF, 0, 256, 1, 0), 0, 0x7FFFFFFF, 0x00},
        {"type 65, 2^31 - 1 wide, no lines, turned counterclockwise",
         TiledHeader(0x7FFFFFFF, 0, 256, 2, 0), 0, 0x7FFFFFFF, 0x00},
        {"type 65, 2^24 tiles claimed, one entry held", TiledHeader(1u << 14, 1u << 14, 4, 0, 1),
         1 << 14, 1 << 14, 0x00},
        {"type 65, tile size 1, 2^22 lines turned, no entries", TiledHeader(1, 1u << 22, 1, 2, 0),
         1 << 22, 1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadCountingWork(c.file);
        ASSERT_EQ(read.outcome.status, S_OK);
        const qztest::DibInfo info = qztest::ParseDib(read.outcome.block);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_TRUE(EveryPixelByteIs(read.outcome.block, c.blank)) << "no pixel the file holds";
        // Working memory beside the bitmap: at most twice the bitmap and the file, and a
        // little for the fixed buffers.
        const long long bound =
            2 * static_cast<long long>(read.outcome.block.size() + c.file.size()) + 64 * 1024;
        EXPECT_LE(read.peakWorkBytes, bound) << "have " << read.peakWorkBytes << " working bytes";
    }
}

// Group 4 data cut anywhere: the lines wholly in the file are those of the whole file, and
// every line after them stays white.
TEST(HostileFiles, Group4DataCutShortKeepsTheLinesItHolds) {
    std::ifstream in(std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "type24-group4.cit",
                     std::ios::binary);
    const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 1024u);
    const qztest::ReadOutcome full = qztest::ReadBytes(whole);
    ASSERT_EQ(full.status, S_OK);
    const auto lines = static_cast<std::size_t>(qztest::ParseDib(full.block).height);
    const Bytes whiteLine(qztest::DibImageLine(full.block, 0).size(), 0);

    std::size_t linesBefore = 0;
    for (std::size_t cut = 512; cut <= whole.size(); ++cut) {
        const qztest::ReadOutcome outcome = qztest::ReadBytes(
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_EQ(outcome.status, S_OK) << "cut at " << cut;
        std::size_t kept = 0;
        while (kept < lines &&
               qztest::DibImageLine(outcome.block, kept) == qztest::DibImageLine(full.block, kept))
            ++kept;
        for (std::size_t line = kept; line < lines; ++line) {
            ASSERT_EQ(qztest::DibImageLine(outcome.block, line), whiteLine)
                << "cut at " << cut << ": line " << line << " is neither the file's nor white";
        }
        ASSERT_GE(kept, linesBefore) << "cut at " << cut << ": more data, fewer lines";
        linesBefore = kept;
    }
    EXPECT_EQ(linesBefore, lines);
}

// Tiles read on past their stored bytes, up to the end of the file: cut anywhere, a tiled
// picture shows no black pixel that the whole file does not.
TEST(HostileFiles, TiledGroup4CutShortInventsNoPixel) {
    std::ifstream in(std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "type65-group4-tiles.cit",
                     std::ios::binary);
    const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const qztest::ReadOutcome full = qztest::ReadBytes(whole);
    ASSERT_EQ(full.status, S_OK);
    const std::size_t pixels = qztest::PixelOffset(qztest::ParseDib(full.block));
    for (std::size_t cut = 1024 + 128; cut < whole.size(); cut += 7) {
        const qztest::ReadOutcome outcome = qztest::ReadBytes(
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_EQ(outcome.status, S_OK) << "cut at " << cut;
        ASSERT_EQ(outcome.block.size(), full.block.size());
        for (std::size_t i = pixels; i < full.block.size(); ++i) {
            ASSERT_EQ(outcome.block[i] & ~full.block[i], 0) << "cut at " << cut << ", byte " << i;
        }
    }
}

// Every 64 x 32 image of one data byte: the decode ends where the byte does. The lines it
// delivers are the first lines that byte begins (those of the byte repeated for ever), at
// most eight, and every line after them stays white.
TEST(HostileFiles, OneByteOfGroup4DataMakesNoMoreLinesThanItHolds) {
    const Bytes white(8, 0);
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const qztest::ReadOutcome outcome = qztest::ReadBytes(Header(24, 64, 32, 0, {byte}));
        ASSERT_EQ(outcome.status, S_OK);
        std::vector<Bytes> rows;
        for (std::size_t line = 0; line < 32; ++line) {
            const Bytes row = qztest::DibImageLine(outcome.block, line);
            rows.emplace_back(row.begin(), row.begin() + 8);
        }
        qztest::G4TestDecoder endless([byte] { return byte; });
        endless.Decode(64, 32);
        const auto deliveredFirst = [&](std::size_t count) {
            if (count > endless.lines.size()) return false;
            for (std::size_t line = 0; line < 32; ++line) {
                if (rows[line] != (line < count ? endless.lines[line].row : white)) return false;
            }
            return true;
        };
        bool explained = false;
        for (std::size_t count = 0; count <= 8 && !explained; ++count)
            explained = deliveredFirst(count);
        EXPECT_TRUE(explained) << "byte " << value
                               << ": not the first lines of its data followed by white";
    }
}

#ifndef _WIN32
// A FIFO opens for reading only once a writer comes; the module must not wait for one.
TEST(HostileFiles, AFifoIsRefusedAtOnce) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("qz-fifo-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    std::filesystem::create_directories(folder);
    const std::filesystem::path fifo = folder / "image.cit";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::u16string path = qztest::ToUtf16(fifo.string());
    auto answers = std::async(std::launch::async, [&path] {
        return std::make_pair(qztest::ProbePath(path), qztest::ReadPath(path).status);
    });
    if (answers.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let a blocked open go on, so the test fails instead of hanging.
        for (int i = 0; i < 2; ++i) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        ADD_FAILURE() << "opening a FIFO waited for a writer";
    }
    const auto [probe, status] = answers.get();
    EXPECT_EQ(probe, 0);
    EXPECT_EQ(status, E_FAIL);
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
