/*
 * Opens images with one shared counting allocator, reads them whole into vectors and reduces a
 * band to a checksum, so that tests can compare pixels and watch memory. An open that fails gives
 * a null handle, while a read that fails marks the running test as failed and returns an empty
 * result. The callback source serves bytes from memory through static functions that find their
 * object in the context pointer, and it records how it was called.
 */
#include "LibraryHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "PeerChecksum.h"
#include "ReadHelpers.h"

namespace ingrtest {

// Built on first use and kept until the program ends, so its counts run on across tests; compare
// against a value taken beforehand.
qztest::CountingMemory& SharedMemory() {
    static qztest::CountingMemory memory;
    return memory;
}

// The status is not returned: a null handle tells of failure, and the reason is in error if the
// caller passed one.
Image OpenBytes(const Bytes& bytes, ingr_error* error, const ingr_limits* limits) {
    qztest::RecordReadBytes(bytes);
    ingr_image* image = nullptr;
    const ingr_allocator allocator = SharedMemory().LibraryAllocator();
    ingr_open_memory_ex(bytes.data(), bytes.size(), limits, &allocator, &image, error);
    return Image(image);
}

Image OpenPath(const std::filesystem::path& path, ingr_error* error) {
    ingr_image* image = nullptr;
    const ingr_allocator allocator = SharedMemory().LibraryAllocator();
    ingr_open_file_ex(path.string().c_str(), nullptr, &allocator, &image, error);
    return Image(image);
}

// The table carries this object's address, so the object must not move or die while the table is
// in use.
ingr_read_callbacks BytesCallbacks::Callbacks() {
    return ingr_read_callbacks{this, Read, Seek, Size, Close};
}

int BytesCallbacks::ThreadsSeen() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(threads_.size());
}

void BytesCallbacks::Enter() {
    // The count is raised before the lock, and the lock is not held for the whole call, so
    // overlapping calls are not serialised away. A second caller entering while one is inside gets
    // 2 and sets the flag, which is never cleared.
    if (++inside_ != 1) overlapped_ = true;
    const std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
}

void BytesCallbacks::Leave() {
    --inside_;
}

std::size_t BytesCallbacks::Read(void* context, void* buffer, std::size_t size) {
    auto& self = *static_cast<BytesCallbacks*>(context);
    self.Enter();
    // Waits between Enter and Leave, so an overlapping call has more time to show itself.
    if (self.slowReads_) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::size_t take = 0;
    // Seek takes any offset, so the position may lie past the end; without this test the
    // subtraction would wrap. With 10 bytes and the position at 8, a read of 4 gives 2, and the
    // next gives 0.
    if (self.position_ < self.bytes_.size()) {
        take = static_cast<std::size_t>(
            std::min<std::uint64_t>(size, self.bytes_.size() - self.position_));
        std::memcpy(buffer, self.bytes_.data() + self.position_, take);
        self.position_ += take;
    }
    self.Leave();
    return take;
}

int BytesCallbacks::Seek(void* context, std::uint64_t offset) {
    auto& self = *static_cast<BytesCallbacks*>(context);
    self.Enter();
    self.position_ = offset;
    ++self.seeks_;
    self.Leave();
    return 0;
}

int BytesCallbacks::Size(void* context, std::uint64_t* size) {
    // Goes without Enter and Leave, as Close does, so the thread and overlap records cover reads
    // and seeks.
    auto& self = *static_cast<BytesCallbacks*>(context);
    *size = self.bytes_.size();
    return 0;
}

void BytesCallbacks::Close(void* context) {
    ++static_cast<BytesCallbacks*>(context)->closes_;
}

Pixels ReadImage(ingr_image* image, unsigned flags) {
    Pixels pixels;
    if (ingr_get_layout(image, flags, &pixels.width, &pixels.height, &pixels.bands,
                        &pixels.bytesPerSample, &pixels.rowBytes) != INGR_OK) {
        ADD_FAILURE() << "no layout for flags " << flags;
        return {};
    }
    // Filled with a pattern other than 0, so that bytes the read leaves unwritten do not pass for
    // black or blank samples.
    pixels.bytes.assign(pixels.rowBytes * pixels.height, 0xA5);
    ingr_error error{};
    const ingr_status status =
        ingr_read_image(image, pixels.bytes.data(), pixels.rowBytes, flags, &error);
    if (status != INGR_OK) {
        ADD_FAILURE() << "read failed: " << error.message;
        return {};
    }
    return pixels;
}

std::uint16_t PeerChecksum(const Pixels& pixels, std::uint32_t band) {
    std::vector<std::uint64_t> samples;
    samples.reserve(std::size_t{pixels.width} * pixels.height);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.bytes.data() + y * pixels.rowBytes;
        for (std::uint32_t x = 0; x < pixels.width; ++x) {
            // Samples of a pixel lie side by side: for x 2, band 1 of 3 and 2 bytes a sample, the
            // offset is (2 * 3 + 1) * 2 = 14.
            const std::uint8_t* sample =
                row + (std::size_t{x} * pixels.bands + band) * pixels.bytesPerSample;
            std::uint64_t value = 0;
            if (pixels.bytesPerSample == 1) {
                value = *sample;
            } else if (pixels.bytesPerSample == 2) {
                std::uint16_t v;
                // Copied rather than cast, as the row bytes need not be aligned; the value is in
                // the machine's byte order.
                std::memcpy(&v, sample, sizeof v);
                value = v;
            } else if (pixels.bytesPerSample == 4) {
                std::uint32_t v;
                std::memcpy(&v, sample, sizeof v);
                value = v;
            }
            samples.push_back(value);
        }
    }
    return qztest::PeerChecksum(samples);
}

// Must be created while a test runs, since the name is taken from the current test.
TemporaryFile::TemporaryFile(const std::string& name, const Bytes& bytes) {
    // Named after the test, which CTest may run beside others in other processes.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique =
        std::string("ingr_library_") + test->test_suite_name() + "_" + test->name() + "_" + name;
    // Parameterised tests have slashes in their names, which would otherwise be read as folders:
    // Library/Fill becomes Library_Fill.
    for (char& c : unique) {
        if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / unique;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TemporaryFile::~TemporaryFile() {
    // Taking an error code keeps the removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace ingrtest
