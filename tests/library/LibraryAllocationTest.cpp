// Allocation failure injected at each step of an open and a whole read (and a read of rows
// after it): every step fails cleanly with INGR_OUT_OF_MEMORY, nothing stays allocated or
// open once the handle is closed, and with no failure the read is the undisturbed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GlobalHeapWatch.h"
#include "LibraryHelpers.h"
#if defined(QZ_HAVE_JPEG)
#include "JpegTiles.h"
#endif
#include "LineEncoders.h"
#include "ReadHelpers.h"
#include "TiledFileBuilder.h"
#include "WriterHelpers.h"

namespace {

using ingrtest::Bytes;

// The maker is a plain function pointer, which works because the lambdas in the table capture
// nothing. Each file is thus built only when its test runs.
struct AllocationCase {
    const char* name;
    Bytes (*make)();
};

qztest::SamplePicture Grey(std::uint16_t type, std::uint32_t width, std::uint32_t height) {
    qztest::SamplePicture picture{type, width, height, {}};
    // Type 24 lines are packed at one bit per pixel: 30 pixels take (30 + 7) / 8 = 4 bytes. Other
    // types take a byte per pixel here.
    const std::uint32_t lineBytes = type == 24 ? (width + 7) / 8 : width;
    for (std::uint32_t i = 0; i < lineBytes * height; ++i) {
        // The sum wraps at 256, so byte 20 is 260 - 256 = 4. The varied bytes make misplaced rows
        // show up when results are compared.
        picture.lines.push_back(static_cast<std::uint8_t>(i * 13));
    }
    return picture;
}

const AllocationCase allocationCases[] = {
    {"type2", [] { return qztest::MakeUntiledFile(Grey(2, 30, 20), false); }},
    {"type24", [] { return qztest::MakeUntiledFile(Grey(24, 30, 20), false); }},
    {"tiled",
     [] {
         return qztest::RawTiledPicture(
                    [](std::uint32_t x, std::uint32_t y) {
                        return static_cast<std::uint8_t>(x ^ y);
                    },
                    40, 30, 16)
             .Build();
     }},
#if defined(QZ_HAVE_JPEG)
    {"jpeg_tiles",
     [] {
         return qztest::JpegTiledPicture(true, 40, 30, 16, 30,
                                         [](std::uint32_t x, std::uint32_t y) {
                                             return std::array<std::uint8_t, 3>{
                                                 static_cast<std::uint8_t>(x * 5),
                                                 static_cast<std::uint8_t>(y * 7),
                                                 static_cast<std::uint8_t>(x ^ y)};
                                         })
             .builder.Build();
     }},
#endif
};

// How a test opens its file.
enum class Opening { memory, path, callbacks };

struct Source {
    const Bytes& file;
    const std::string& path;    // a file of the same bytes
    ingrtest::BytesCallbacks& callbacks;
};

// Opens with `memory`'s allocator, reads the whole image upright, then stored rows 3 to 9
// into the same buffer.
ingr_status OpenAndRead(const Source& source, Opening opening, qztest::CountingMemory& memory,
                        Bytes& out) {
    ingr_image* image = nullptr;
    const ingr_allocator allocator = memory.LibraryAllocator();
    ingr_status status = INGR_OK;
    switch (opening) {
        case Opening::memory:
            status = ingr_open_memory_ex(source.file.data(), source.file.size(), nullptr,
                                         &allocator, &image, nullptr);
            break;
        case Opening::path:
            status = ingr_open_file_ex(source.path.c_str(), nullptr, &allocator, &image, nullptr);
            break;
        case Opening::callbacks: {
            const ingr_read_callbacks callbacks = source.callbacks.Callbacks();
            status = ingr_open_callbacks(&callbacks, nullptr, &allocator, &image, nullptr);
            break;
        }
    }
    if (status != INGR_OK) return status;
    size_t uprightBytes = 0, storedBytes = 0;
    uint32_t height = 0;
    status = ingr_get_layout(image, INGR_READ_UPRIGHT, nullptr, &height, nullptr, nullptr,
                             &uprightBytes);
    if (status == INGR_OK) {
        status = ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &storedBytes);
    }
    if (status == INGR_OK) {
        out.assign(uprightBytes * height + storedBytes * 7, 0);
        status = ingr_read_image(image, out.data(), uprightBytes, INGR_READ_UPRIGHT, nullptr);
    }
    if (status == INGR_OK) {
        status = ingr_read_rows(image, 3, 7, out.data() + uprightBytes * height, storedBytes, 0,
                                nullptr);
    }
    ingr_close(image);
    return status;
}

class AllocationFailure : public testing::TestWithParam<AllocationCase> {};

TEST_P(AllocationFailure, EveryStepFailsCleanly) {
    const Bytes file = GetParam().make();
    const qztest::TempFile temp(file);
    const std::string path = temp.Path().string();
    for (const Opening opening : {Opening::memory, Opening::path, Opening::callbacks}) {
        SCOPED_TRACE("opening " + std::to_string(static_cast<int>(opening)));
        ingrtest::BytesCallbacks wholeCallbacks(file);
        const Source whole{file, path, wholeCallbacks};
        Bytes expected;
        qztest::CountingMemory wholeMemory;
        ASSERT_EQ(OpenAndRead(whole, opening, wholeMemory, expected), INGR_OK);
        const int steps = wholeMemory.Current().steps;
        ASSERT_GT(steps, 2);
        EXPECT_EQ(wholeMemory.Current().liveBuffers, 0);
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
            ingrtest::BytesCallbacks callbacks(file);
            qztest::CountingMemory memory;
            memory.FailStep(step);
            const int filesBefore = qztest::OpenFileCount();
            Bytes out;
            EXPECT_EQ(OpenAndRead({file, path, callbacks}, opening, memory, out),
                      INGR_OUT_OF_MEMORY);
            EXPECT_EQ(memory.Current().liveBuffers, 0);
            EXPECT_EQ(qztest::OpenFileCount(), filesBefore);
            if (opening == Opening::callbacks) {
                EXPECT_EQ(callbacks.Closes(), 1);
            }
        }
        ingrtest::BytesCallbacks againCallbacks(file);
        qztest::CountingMemory againMemory;
        Bytes again;
        ASSERT_EQ(OpenAndRead({file, path, againCallbacks}, opening, againMemory, again),
                  INGR_OK);
        EXPECT_EQ(again, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Library, AllocationFailure, testing::ValuesIn(allocationCases),
                         [](const testing::TestParamInfo<AllocationCase>& param) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores; names in the table must also
                             // be unique.
                             return std::string(param.param.name);
                         });

// Writers of every coding: raw samples, bilevel and byte runs (with and without line
// headers), Group 4, and tiles of Group 4 and of raw samples.
struct WriterCase {
    const char* name;
    std::uint32_t dataType, tileType, tileSize;
};

const WriterCase writerCases[] = {
    {"type2", 2, 0, 0},   {"type9", 9, 0, 0},           {"type27", 27, 0, 0},
    {"type24", 24, 0, 0}, {"tiled group4", 65, 24, 16}, {"tiled grey", 65, 2, 16},
};

ingr_picture WriterPicture(const WriterCase& c, std::uint32_t width = 40,
                           std::uint32_t height = 30) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = c.dataType;
    picture.tile_type = c.tileType;
    picture.tile_size = c.tileSize;
    picture.width = width;
    picture.height = height;
    return picture;
}

std::uint32_t SampleType(const ingr_picture& picture) {
    return picture.data_type == 65 ? picture.tile_type : picture.data_type;
}

Bytes PictureRows(const ingr_picture& picture) {
    return ingrtest::TestRows(SampleType(picture), picture.width, picture.height);
}

// Writes `rows` of `picture` through `memory`'s allocator into `output`, 7 rows a call;
// abandons the writer on the first failure.
ingr_status WriteThrough(const ingr_picture& picture, const Bytes& rows,
                         qztest::CountingMemory& memory, ingrtest::MemoryOutput& output) {
    const std::size_t rowBytes = ingrtest::RowBytes(SampleType(picture), picture.width);
    const ingr_write_callbacks callbacks = output.Callbacks();
    const ingr_allocator allocator = memory.LibraryAllocator();
    ingr_writer* writer = nullptr;
    ingr_status status =
        ingr_create_callbacks_ex(&callbacks, &picture, &allocator, &writer, nullptr);
    for (std::uint32_t row = 0; status == INGR_OK && row < picture.height; row += 7) {
        const std::uint32_t count = std::min(7u, picture.height - row);
        status = ingr_write_rows(writer, count, rows.data() + row * rowBytes, rowBytes, 0, nullptr);
    }
    if (status == INGR_OK) {
        status = ingr_finish(writer, nullptr);
    } else {
        ingr_abandon(writer);
    }
    return status;
}

// The writer through a failing allocator: every step that fails ends the write with
// INGR_OUT_OF_MEMORY (at the create, a row or the finish), nothing of the writer's stays
// allocated once it is finished, and with no failure the file is the one the heap makes.
TEST(WriterAllocationFailure, EveryStepFailsCleanly) {
    for (const WriterCase& c : writerCases) {
        SCOPED_TRACE(c.name);
        const ingr_picture picture = WriterPicture(c);
        const Bytes rows = PictureRows(picture);
        const Bytes expected = ingrtest::WriteToMemory(picture, rows);
        qztest::CountingMemory wholeMemory;
        ingrtest::MemoryOutput whole;
        ASSERT_EQ(WriteThrough(picture, rows, wholeMemory, whole), INGR_OK);
        EXPECT_EQ(whole.bytes, expected);
        EXPECT_EQ(wholeMemory.Current().liveBuffers, 0);
        const int steps = wholeMemory.Current().steps;
        ASSERT_GE(steps, 3) << "the writer, its target and its line buffers";
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
            qztest::CountingMemory memory;
            memory.FailStep(step);
            ingrtest::MemoryOutput output;
            EXPECT_EQ(WriteThrough(picture, rows, memory, output), INGR_OUT_OF_MEMORY);
            EXPECT_EQ(memory.Current().liveBuffers, 0);
            EXPECT_FALSE(output.finished);
        }
    }
}

// A writer takes every block it uses from its allocator: from the create to the finish the
// global operator new is not called once, the allocator held the coded bytes (they wait in
// the writer until the finish, being less than it passes on at once), and what it handed
// out is all given back.
TEST(WriterAllocationFailure, EveryBlockComesFromTheAllocator) {
    if (!ingrtest::GlobalHeapWatch::Available())
        GTEST_SKIP() << "this build cannot count the calls of operator new";
    for (const WriterCase& c : writerCases) {
        SCOPED_TRACE(c.name);
        const ingr_picture picture = WriterPicture(c, 400, 60);
        const Bytes rows = PictureRows(picture);
        qztest::CountingMemory firstMemory;
        ingrtest::MemoryOutput first;  // also builds the coders' static tables
        ASSERT_EQ(WriteThrough(picture, rows, firstMemory, first), INGR_OK);
        qztest::CountingMemory memory;
        // The counter notes this thread at its first block, in a set of its own; and the
        // output's growth is not the writer's.
        const ingr_allocator allocator = memory.LibraryAllocator();
        allocator.release(allocator.context, allocator.allocate(allocator.context, 1), 1);
        ingrtest::MemoryOutput output;
        output.bytes.reserve(first.bytes.size());
        long calls = 0;
        {
            const ingrtest::GlobalHeapWatch watch;
            ASSERT_EQ(WriteThrough(picture, rows, memory, output), INGR_OK);
            calls = watch.Calls();
        }
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(output.bytes, first.bytes);
        EXPECT_EQ(memory.Current().liveBuffers, 0);
        // Written at the create: the header and a tiled file's directory.
        const std::size_t tiles = c.tileSize == 0 ? 0 : (400 + 15) / 16 * ((60 + 15) / 16);
        const std::size_t atCreate = 1024 + (tiles == 0 ? 0 : 128 + 12 * tiles);
        ASSERT_GT(output.bytes.size(), atCreate);
        EXPECT_GE(memory.Current().peakBytes,
                  static_cast<long long>(output.bytes.size() - atCreate));
    }
}

// The same for a writer of a file: the file's names and its temporary name come from the
// allocator too.
TEST(WriterAllocationFailure, AFileWriterTakesEveryBlockFromTheAllocator) {
    if (!ingrtest::GlobalHeapWatch::Available())
        GTEST_SKIP() << "this build cannot count the calls of operator new";
    const ingr_picture picture = WriterPicture(writerCases[3], 400, 60);  // Group 4
    const Bytes rows = PictureRows(picture);
    const Bytes expected = ingrtest::WriteToMemory(picture, rows);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "ingr-writer-heap-test-folder-of-a-long-name";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "a-scan-with-a-name-past-short-strings.cit").string();
    qztest::CountingMemory memory;
    const ingr_allocator allocator = memory.LibraryAllocator();
    allocator.release(allocator.context, allocator.allocate(allocator.context, 1), 1);
    long calls = 0;
    {
        const ingrtest::GlobalHeapWatch watch;
        ingr_writer* writer = nullptr;
        ASSERT_EQ(ingr_create_file_ex(path.c_str(), &picture, &allocator, &writer, nullptr),
                  INGR_OK);
        ASSERT_EQ(ingr_write_rows(writer, picture.height, rows.data(), picture.width, 0, nullptr),
                  INGR_OK);
        ASSERT_EQ(ingr_finish(writer, nullptr), INGR_OK);
        calls = watch.Calls();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(memory.Current().liveBuffers, 0);
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(written), {}), expected);
    written.close();
    std::filesystem::remove_all(folder);
}

}  // namespace
