/*
 * Opens images from memory or disk into handles that close themselves, reads them whole into
 * Pixels, and reduces one band of such a result to a checksum. The usual path is an open, then
 * ReadImage, then PeerChecksum, which walks the bytes by the layout ReadImage stored beside them.
 * A failed open gives a null handle for the caller to test, while a failed read marks the running
 * test as failed and returns empty Pixels. TemporaryFile takes its name from the running test, so
 * it can be built only inside one.
 */
#include "LibraryHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "PeerChecksum.h"
#include "ReadHelpers.h"

namespace ingrtest {

Image OpenBytes(const Bytes& bytes, ingr_error* error, const ingr_limits* limits) {
    qztest::RecordReadBytes(bytes);
    ingr_image* image = nullptr;
    ingr_open_memory(bytes.data(), bytes.size(), limits, &image, error);
    return Image(image);
}

Image OpenPath(const std::filesystem::path& path, ingr_error* error) {
    ingr_image* image = nullptr;
    ingr_open_file(path.string().c_str(), nullptr, &image, error);
    return Image(image);
}

Pixels ReadImage(ingr_image* image, unsigned flags) {
    Pixels pixels;
    if (ingr_get_layout(image, flags, &pixels.width, &pixels.height, &pixels.bands,
                        &pixels.bytesPerSample, &pixels.rowBytes) != INGR_OK) {
        ADD_FAILURE() << "no layout for flags " << flags;
        return {};
    }
    // Filled with 0xA5 rather than zero, so that bytes the read leaves untouched do not pass for
    // black or for cleared padding.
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
            const std::uint8_t* sample =
                row + (std::size_t{x} * pixels.bands + band) * pixels.bytesPerSample;
            std::uint64_t value = 0;
            if (pixels.bytesPerSample == 1) {
                value = *sample;
            } else if (pixels.bytesPerSample == 2) {
                // Copied out because a sample's address need not be aligned for its type; the
                // value is taken in the machine's byte order.
                std::uint16_t v;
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

TemporaryFile::TemporaryFile(const std::string& name, const Bytes& bytes) {
    // Named after the test, which CTest may run beside others in other processes.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique =
        std::string("ingr_library_") + test->test_suite_name() + "_" + test->name() + "_" + name;
    // Parameterized tests have slashes in their names, which would otherwise make the path point
    // into folders that do not exist.
    for (char& c : unique) {
        if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / unique;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TemporaryFile::~TemporaryFile() {
    // The overload that takes an error code does not throw on a failed removal, as a destructor
    // must not.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace ingrtest
