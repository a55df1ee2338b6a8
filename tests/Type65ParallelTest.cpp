// Type 65 files large enough for the tiles to be placed on several threads: the bitmap is
// byte for byte the one that the calling thread alone makes (INGR_THREADS=1), for Group 4
// tiles with blank, missing, cut-short and damaged tiles and the quarter turns (uncompressed
// tiles: Type65Test.cpp); an allocation failing on a worker thread fails the read and leaves
// nothing alive; and a file of small tiles stored out of order costs one small read per tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "CountingMemory.h"
#include "LibtiffG4.h"
#include "ReadContext.h"
#include "ReadHelpers.h"
#include "ThreadNotingStream.h"
#include "ThreadsSetting.h"
#include "TiledFileBuilder.h"
#include "core/platform/ByteStream.h"

namespace {

using qztest::Bytes;
using qztest::TiledFileBuilder;

using qztest::ThreadsSetting;

// Runs that no tile boundary repeats, so a tile in the wrong place shows.
bool Black(std::uint32_t x, std::uint32_t y) {
    return ((x / 7 + y / 5) % 3 == 0) != ((x * 3 + y * y) % 13 < 3);
}

std::uint8_t Grey(std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(1 + (x * 31 + y * 17 + (x ^ (y << 2))) % 255);
}

// Every tile codes T lines of the picture (all black below the image), padded to the
// blank threshold of full tile rows.
TiledFileBuilder Group4Tiles(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize,
                             std::size_t minimumBytes = 67) {
    TiledFileBuilder builder(width, lines, tileSize, 24);
    for (std::uint32_t i = 0; i < builder.TilesDown(); ++i) {
        for (std::uint32_t j = 0; j < builder.TilesAcross(); ++j) {
            const std::uint32_t x0 = j * tileSize, y0 = i * tileSize;
            const std::uint32_t tileWidth = std::min(tileSize, width - x0);
            std::vector<Bytes> rows(tileSize, Bytes((tileWidth + 7) / 8));
            for (std::uint32_t r = 0; r < tileSize; ++r) {
                for (std::uint32_t x = 0; x < tileWidth; ++x) {
                    if (y0 + r >= lines || Black(x0 + x, y0 + r))
                        rows[r][x / 8] = static_cast<std::uint8_t>(rows[r][x / 8] | 0x80 >> x % 8);
                }
            }
            Bytes coded = qztest::EncodeG4WithLibtiff(tileWidth, rows);
            if (coded.size() < minimumBytes) coded.resize(minimumBytes, 0);
            builder.tiles[i * builder.TilesAcross() + j].data = coded;
        }
    }
    return builder;
}

void Reverse(TiledFileBuilder& builder) {
    builder.fileOrder.resize(builder.tiles.size());
    std::iota(builder.fileOrder.rbegin(), builder.fileOrder.rend(), std::size_t{0});
}

// Tiles that no file order or thread may change: one below the blank threshold, one whose
// data lies past the end of the file, one cut short (the decode reads on into whatever
// follows), one with its middle overwritten.
void Damage(TiledFileBuilder& builder) {
    builder.tiles[3].usedBytes = 20;
    builder.tiles[5].tileOffset = 0x7FFF0000;
    Bytes& cut = builder.tiles[9].data;
    cut.resize(cut.size() / 2);
    Bytes& damaged = builder.tiles[12].data;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 3),
              damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2), 0x5A);
}

struct ParallelCase {
    const char* name;
    std::function<Bytes()> file;
};

// An A0-like layout scaled down: just over 4 megapixels in tiles of 256, edge tiles cut by
// the image's right and bottom edges.
const ParallelCase parallelCases[] = {
    {"Group 4, tiles in reverse order",
     [] {
         TiledFileBuilder b = Group4Tiles(2048, 2048, 256);
         Reverse(b);
         return b.Build();
     }},
    {"Group 4, damaged tiles, edge tiles, turned clockwise",
     [] {
         TiledFileBuilder b = Group4Tiles(2100, 2050, 256);
         Damage(b);
         b.header.scanlineOrientation = 1;
         return b.Build();
     }},
    {"Group 4, file cut inside the tile data, turned counterclockwise",
     [] {
         TiledFileBuilder b = Group4Tiles(2048, 2100, 256);
         b.header.scanlineOrientation = 2;
         Bytes file = b.Build();
         file.resize(b.TileDataPosition(40) + 50);
         return file;
     }},
};

struct ThreadedRead {
    qztest::ReadOutcome outcome;
    int threadsStarted;  // that read tiles of the file, the calling thread not counted
};

ThreadedRead ReadWith(const char* threads, const Bytes& file) {
    const ThreadsSetting setting(threads);
    qztest::CountingMemory memory;
    qztest::ThreadNotingStream stream(file);
    ThreadedRead read{qztest::ReadStream(stream, memory), 0};
    read.threadsStarted = stream.ThreadsSeen() - 1;
    EXPECT_EQ(memory.Current().liveBuffers, 0);
    EXPECT_EQ(memory.Current().liveGlobalBlocks, 0);
    return read;
}

TEST(Type65Parallel, ThreadsMakeTheBitmapOfTheCallingThreadAlone) {
    for (const ParallelCase& c : parallelCases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.file();
        qztest::RecordReadBytes(file);
        const ThreadedRead serial = ReadWith("1", file);
        ASSERT_EQ(serial.outcome.status, S_OK);
        EXPECT_EQ(serial.threadsStarted, 0);
        const ThreadedRead four = ReadWith("4", file);
        ASSERT_EQ(four.outcome.status, S_OK);
        // The workers take tiles from a shared counter: on a loaded machine one may start
        // after the others have taken every tile, and is not seen reading.
        EXPECT_GE(four.threadsStarted, 1) << "no worker thread read a tile";
        EXPECT_LE(four.threadsStarted, 3) << "have " << four.threadsStarted << " threads, want at most 3";
        EXPECT_TRUE(four.outcome.block == serial.outcome.block) << "4 threads differ";
        // Unset, or set to what is no positive number: as many threads as the machine has.
        for (const char* setting : {static_cast<const char*>(nullptr), "0", "-2", "many"}) {
            const ThreadedRead read = ReadWith(setting, file);
            ASSERT_EQ(read.outcome.status, S_OK);
            EXPECT_TRUE(read.outcome.block == serial.outcome.block)
                << "INGR_THREADS=" << (setting ? setting : "(unset)");
        }
    }
}

TEST(Type65Parallel, ImagesThatDoNotPayOrShareBytesStayOnTheCallingThread) {
    struct Case {
        const char* name;
        std::uint32_t width, lines, tileSize;
    };
    const Case cases[] = {
        {"below 4 megapixels", 2048, 1900, 256},
        {"fewer than 16 tiles", 2048, 2048, 1024},
        {"1-bit tiles of a size that is no multiple of 8", 2048, 2048, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Group4Tiles(c.width, c.lines, c.tileSize).Build();
        qztest::RecordReadBytes(file);
        const ThreadedRead serial = ReadWith("1", file);
        const ThreadedRead read = ReadWith("8", file);
        ASSERT_EQ(read.outcome.status, S_OK);
        EXPECT_EQ(read.threadsStarted, 0);
        EXPECT_TRUE(read.outcome.block == serial.outcome.block);
    }
}

// The workers of a read allocate from the read's own memory, so a step is counted and
// failed wherever it is taken.
TEST(Type65Parallel, AllocationFailureOnAWorkerFailsTheReadAndLeavesNothing) {
    const qztest::TempFile file(Group4Tiles(2048, 2048, 256).Build());
    const ThreadsSetting setting("4");
    qztest::CountingMemory whole;
    ASSERT_EQ(qztest::ReadPath(file.Utf16Path(), &whole).status, S_OK);
    const int steps = whole.Current().steps;
    ASSERT_GT(steps, 64);
    // Which threads have allocated by the time a step fails depends on how they were
    // scheduled; the whole read shows that the workers allocate from the read's memory.
    EXPECT_GT(whole.Current().threadsAllocating, 1);
    for (const int step : {steps / 4, steps / 2, steps * 3 / 4, steps - 1, steps}) {
        SCOPED_TRACE(testing::Message() << "failing step " << step << " of " << steps);
        qztest::CountingMemory memory;
        memory.FailStep(step);
        const int filesBefore = qztest::OpenFileCount();
        const qztest::ReadOutcome outcome = qztest::ReadPath(file.Utf16Path(), &memory);
        const qztest::CountingMemory::Counters after = memory.Current();
        EXPECT_EQ(outcome.status, E_OUTOFMEMORY);
        EXPECT_TRUE(outcome.resultsUntouched);
        EXPECT_EQ(after.liveGlobalBlocks, 0);
        EXPECT_EQ(after.liveBuffers, 0);
        EXPECT_EQ(qztest::OpenFileCount(), filesBefore);
    }
}

// A stream over bytes in memory that counts the reads it makes of its source.
class CountingStream final : public qz::ByteStream {
public:
    explicit CountingStream(Bytes data)
        : ByteStream(buffer_, sizeof buffer_), data_(std::move(data)) {}
    std::unique_ptr<qz::ByteStream> OpenAnother() const override { return nullptr; }
    std::size_t reads = 0;
    std::size_t bytesRead = 0;

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override {
        ++reads;
        const std::size_t take =
            position_ < data_.size() ? std::min(count, data_.size() - position_) : 0;
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), take, destination);
        position_ += take;
        bytesRead += take;
        return take;
    }
    bool SeekSource(std::uint64_t offset) override {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, data_.size()));
        return true;
    }
    std::uint64_t SizeOfSource() const override { return data_.size(); }

private:
    std::uint8_t buffer_[bufferSize];
    Bytes data_;
    std::size_t position_ = 0;
};

TEST(Type65Parallel, SmallTilesOutOfOrderCostOneSmallReadEach) {
    struct Case {
        const char* name;
        TiledFileBuilder builder;
    };
    // 256 tiles of 32 x 32 in reverse order, each past the bytes the last read fetched;
    // Group 4 tiles padded to 300 bytes so that the file is well beyond one buffer.
    Case cases[] = {
        {"uncompressed", qztest::RawTiledPicture(Grey, 512, 512, 32)},
        {"Group 4", Group4Tiles(512, 512, 32, 300)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reverse(c.builder);
        const Bytes file = c.builder.Build();
        const std::size_t tiles = c.builder.tiles.size();
        CountingStream stream(file);
        HGLOBAL bitmap = nullptr;
        std::int32_t xResolution = 0, yResolution = 0;
        QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
        ASSERT_EQ(qz::ReadIngrImage(stream, {&bitmap, &xResolution, &yResolution, description}),
                  S_OK);
        GlobalFree(bitmap);
        // The header's first buffer, then one read per tile (two at the end of the file) of
        // at most the tile or one fill of the Group 4 decoder's input (1 KiB); a whole buffer
        // per tile would be 32 KiB each.
        EXPECT_LE(stream.reads, tiles + 8) << "have " << stream.reads << " reads";
        EXPECT_LE(stream.bytesRead, file.size() + tiles * 1024)
            << "have " << stream.bytesRead << " bytes read of a " << file.size() << "-byte file";
    }
}

}  // namespace
