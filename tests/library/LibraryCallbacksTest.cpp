// Files read through the caller's read callbacks (ingr_open_callbacks) and memory from the
// caller's allocator: the same pixels as an open of the same bytes in memory, the close
// callback called exactly once whatever the open's outcome, and what the callbacks and the
// allocator must hold refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LibraryHelpers.h"

namespace {

using ingrtest::Bytes;

// Loads a bundled sample whole, in binary mode so that no byte is translated on the way. A file
// that cannot be opened gives an empty vector, not an error.
Bytes Sample(const char* name) {
    std::ifstream in(std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each sample is opened twice, from memory and through callbacks, and both are read upright so
// that the pixels compare byte for byte. Buffers and closes are counted on both sides of
// ingr_close.
TEST(LibraryCallbacks, ReadAsBytesInMemoryAndCloseOnce) {
    for (const char* name : {"type24-group4.cit", "type65-group4-tiles.cit",
                             "type65-grey-rotated90.cot", "type27-colour.rgb"}) {
        SCOPED_TRACE(name);
        const Bytes file = Sample(name);
        ASSERT_FALSE(file.empty());
        const ingrtest::Image inMemory = ingrtest::OpenBytes(file);
        ASSERT_NE(inMemory, nullptr);
        const ingrtest::Pixels want = ingrtest::ReadImage(inMemory.get(), INGR_READ_UPRIGHT);

        // Keeps a reference to file, and the table below carries this object's address as context,
        // so both must live until ingr_close.
        ingrtest::BytesCallbacks callbacks(file);
        const ingr_read_callbacks given = callbacks.Callbacks();
        // A counter of its own, not SharedMemory, so that the live buffers seen here belong to
        // this one handle.
        qztest::CountingMemory memory;
        const ingr_allocator allocator = memory.LibraryAllocator();
        ingr_image* image = nullptr;
        ingr_error error{};
        ASSERT_EQ(ingr_open_callbacks(&given, nullptr, &allocator, &image, &error), INGR_OK)
            << error.message;
        const ingrtest::Pixels have = ingrtest::ReadImage(image, INGR_READ_UPRIGHT);
        EXPECT_EQ(have.bytes, want.bytes);
        EXPECT_EQ(callbacks.Closes(), 0);
        EXPECT_GT(memory.Current().liveBuffers, 0) << "the handle comes from the allocator";
        ingr_close(image);
        EXPECT_EQ(callbacks.Closes(), 1);
        EXPECT_EQ(memory.Current().liveBuffers, 0);
        EXPECT_FALSE(callbacks.Overlapped());
    }
}

// Reports failure by a nonzero result and leaves the size unset.
int FailingSize(void*, std::uint64_t*) {
    return -1;
}

// Each case spoils one thing about the open and expects its status, exactly one close, no buffer
// left and, where a place for the handle was given, null in it.
TEST(LibraryCallbacks, FailedOpensCloseTheCallbacksToo) {
    Bytes notIngr(1024, 0x11);
    const Bytes file = Sample("type24-group4.cit");
    struct Case {
        const char* name;
        const Bytes& bytes;
        void (*spoil)(ingr_read_callbacks&);
        bool nullImage;
        ingr_status status;
    };
    const Case cases[] = {
        {"not an Intergraph file", notIngr, [](ingr_read_callbacks&) {}, false, INGR_NOT_INGR},
        {"no read callback", file, [](ingr_read_callbacks& c) { c.read = nullptr; }, false,
         INGR_INVALID_ARGUMENT},
        {"no seek callback", file, [](ingr_read_callbacks& c) { c.seek = nullptr; }, false,
         INGR_INVALID_ARGUMENT},
        {"no size callback", file, [](ingr_read_callbacks& c) { c.size = nullptr; }, false,
         INGR_INVALID_ARGUMENT},
        {"size unknown", file, [](ingr_read_callbacks& c) { c.size = FailingSize; }, false,
         INGR_CANNOT_OPEN},
        {"no place for the handle", file, [](ingr_read_callbacks&) {}, true,
         INGR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ingrtest::BytesCallbacks callbacks(c.bytes);
        ingr_read_callbacks given = callbacks.Callbacks();
        c.spoil(given);
        qztest::CountingMemory memory;
        const ingr_allocator allocator = memory.LibraryAllocator();
        // Starts non-null and is never dereferenced: from a null start, the check below would pass
        // even if the open never wrote to it.
        ingr_image* image = reinterpret_cast<ingr_image*>(&memory);  // must come back null
        ingr_error error{};
        EXPECT_EQ(ingr_open_callbacks(&given, nullptr, &allocator, c.nullImage ? nullptr : &image,
                                      &error),
                  c.status);
        if (!c.nullImage) {
            EXPECT_EQ(image, nullptr);
        }
        EXPECT_EQ(callbacks.Closes(), 1);
        EXPECT_EQ(memory.Current().liveBuffers, 0);
    }
    // With no table at all there is no close callback to count, so the status is what can be
    // checked.
    EXPECT_EQ(ingr_open_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr),
              INGR_INVALID_ARGUMENT);
}

// An allocator without its release callback goes to three entry points, and each must refuse it
// without leaving a handle, a writer or a file behind.
TEST(LibraryCallbacks, AnAllocatorNeedsBothItsCallbacks) {
    const Bytes file = Sample("type24-group4.cit");
    qztest::CountingMemory memory;
    ingr_allocator halfAllocator = memory.LibraryAllocator();
    halfAllocator.release = nullptr;
    ingr_image* image = nullptr;
    ingr_error error{};
    EXPECT_EQ(ingr_open_memory_ex(file.data(), file.size(), nullptr, &halfAllocator, &image,
                                  &error),
              INGR_INVALID_ARGUMENT);
    EXPECT_EQ(image, nullptr);
    // The allocating callback is still set, yet the counter must show that it was not used.
    EXPECT_EQ(memory.Current().steps, 0);
    ingrtest::BytesCallbacks callbacks(file);
    const ingr_read_callbacks given = callbacks.Callbacks();
    EXPECT_EQ(ingr_open_callbacks(&given, nullptr, &halfAllocator, &image, &error),
              INGR_INVALID_ARGUMENT);
    // Refusing the allocator does not excuse the open from closing the callbacks it was given.
    EXPECT_EQ(callbacks.Closes(), 1);
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.width = picture.height = 4;
    ingr_writer* writer = nullptr;
    const std::string path = (std::filesystem::temp_directory_path() / "never-made.cot").string();
    EXPECT_EQ(ingr_create_file_ex(path.c_str(), &picture, &halfAllocator, &writer, &error),
              INGR_INVALID_ARGUMENT);
    EXPECT_EQ(writer, nullptr);
    // The refusal must come before the output file is created. The check relies on no file of this
    // name being there beforehand.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
