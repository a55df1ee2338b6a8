// What the library's tests share: a handle that closes itself, whole reads into vectors,
// and the checksum that a widely used reader's test suite records for the real samples.
#ifndef INGR_TESTS_LIBRARY_HELPERS_H
#define INGR_TESTS_LIBRARY_HELPERS_H

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CountingMemory.h"
#include "ingr/ingr.h"

namespace ingrtest {

using Bytes = std::vector<std::uint8_t>;

// The memory of every handle OpenBytes and OpenPath open: one counting allocator for the
// test program, so that a test sees what its handles hold.
qztest::CountingMemory& SharedMemory();

// Read callbacks over bytes in memory (which must outlive them): they note every thread that
// calls them, check that no two calls overlap, and count their close. With `slowReads`,
// every read waits a little, so that the calling thread of a tiled read cannot read every
// tile before the workers it woke read theirs.
class BytesCallbacks {
public:
    explicit BytesCallbacks(const Bytes& bytes, bool slowReads = false)
        : bytes_(bytes), slowReads_(slowReads) {}
    ingr_read_callbacks Callbacks();
    int ThreadsSeen() const;
    int Closes() const { return closes_; }
    bool Overlapped() const { return overlapped_; }
    int Seeks() const { return seeks_; }

private:
    static std::size_t Read(void* context, void* buffer, std::size_t size);
    static int Seek(void* context, std::uint64_t offset);
    static int Size(void* context, std::uint64_t* size);
    static void Close(void* context);
    void Enter();
    void Leave();

    const Bytes& bytes_;
    const bool slowReads_;
    std::uint64_t position_ = 0;
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
    std::atomic<int> closes_{0};
    std::atomic<int> seeks_{0};
};

struct CloseImage {
    void operator()(ingr_image* image) const { ingr_close(image); }
};
using Image = std::unique_ptr<ingr_image, CloseImage>;

// Opens `bytes`, which must outlive the handle; null (with `error` filled) on failure.
Image OpenBytes(const Bytes& bytes, ingr_error* error = nullptr,
                const ingr_limits* limits = nullptr);
Image OpenPath(const std::filesystem::path& path, ingr_error* error = nullptr);

struct Pixels {
    std::uint32_t width = 0, height = 0, bands = 0, bytesPerSample = 0;
    std::size_t rowBytes = 0;
    Bytes bytes;  // rows of rowBytes, one after another
};

// The whole image with `flags`; fails the test (empty result) when the read fails.
Pixels ReadImage(ingr_image* image, unsigned flags = 0);

// The recorded results' checksum (qztest::PeerChecksum) of the samples of `band`, in
// stored order.
std::uint16_t PeerChecksum(const Pixels& pixels, std::uint32_t band);

// A file in the test's temporary folder holding `bytes`, removed with the object.
class TemporaryFile {
public:
    TemporaryFile(const std::string& name, const Bytes& bytes);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ingrtest

#endif
