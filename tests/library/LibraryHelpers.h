// What the library's tests share: a handle that closes itself, whole reads into vectors,
// and the checksum that a widely used reader's test suite records for the real samples.
#ifndef INGR_TESTS_LIBRARY_HELPERS_H
#define INGR_TESTS_LIBRARY_HELPERS_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ingr/ingr.h"

namespace ingrtest {

using Bytes = std::vector<std::uint8_t>;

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
