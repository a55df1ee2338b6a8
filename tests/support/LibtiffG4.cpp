/*
 * Passes strips through a temporary TIFF file, since the coded bytes are reached by way of
 * libtiff's file interface. Encoding writes rows through the codec and reads the strip back raw;
 * decoding stores the strip raw and reads it back through the codec. Both set the same fields, so
 * the two directions agree on bit order, colour and the single strip. Each closes its writing
 * handle before it opens the file again for reading.
 */
#include "LibtiffG4.h"

#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qztest {

namespace {

// A TIFF file in the temporary folder, removed with the object.
class TempTiffPath {
public:
    // The process id keeps parallel test processes apart, and the atomic counter keeps apart the
    // objects and threads within one process.
    TempTiffPath() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("qz-g4-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tif");
    }
    ~TempTiffPath() {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    TempTiffPath(const TempTiffPath&) = delete;
    TempTiffPath& operator=(const TempTiffPath&) = delete;
    const char* c_str() const { return path_.c_str(); }

private:
    std::filesystem::path path_;
};

void SetBilevelG4Fields(TIFF* tiff, std::uint32_t width, std::uint32_t lines) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, lines);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With as many rows per strip as the picture has lines, strip 0 holds the whole picture, and
    // the callers touch no other strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, lines);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Minimum is white makes a 0 bit white and a 1 bit black, as the callers' rows have it.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

void Quiet() {
    // The handlers belong to the whole process, so libtiff's messages stay off for the later tests
    // in it too.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
}

}  // namespace

Bytes EncodeG4WithLibtiff(std::uint32_t width, const std::vector<Bytes>& rows) {
    Quiet();
    const auto lines = static_cast<std::uint32_t>(rows.size());
    const std::size_t rowBytes = (width + 7) / 8;
    TempTiffPath path;
    {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        if (tiff == nullptr) throw std::runtime_error("libtiff cannot create a file");
        SetBilevelG4Fields(tiff, width, lines);
        Bytes image;
        for (const Bytes& row : rows) {
            if (row.size() != rowBytes) throw std::invalid_argument("row of the wrong size");
            image.insert(image.end(), row.begin(), row.end());
        }
        if (TIFFWriteEncodedStrip(tiff, 0, image.data(), static_cast<tmsize_t>(image.size())) < 0) {
            TIFFClose(tiff);
            throw std::runtime_error("libtiff cannot encode the strip");
        }
        // Closing writes out the TIFF directory, without which the file could not be opened for
        // reading below.
        TIFFClose(tiff);
    }
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) throw std::runtime_error("libtiff cannot reopen its file");
    const tmsize_t size = TIFFRawStripSize(tiff, 0);
    Bytes strip(static_cast<std::size_t>(size));
    // The raw read skips the codec and returns the bytes as they are stored, in the fill order set
    // above.
    const tmsize_t got = TIFFReadRawStrip(tiff, 0, strip.data(), size);
    TIFFClose(tiff);
    if (got != size) throw std::runtime_error("libtiff cannot read its strip back");
    return strip;
}

std::vector<Bytes> DecodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines,
                                       const Bytes& strip) {
    Quiet();
    const std::size_t rowBytes = (width + 7) / 8;
    TempTiffPath path;
    {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        if (tiff == nullptr) throw std::runtime_error("libtiff cannot create a file");
        SetBilevelG4Fields(tiff, width, lines);
        // libtiff takes a pointer to mutable data, so it is given a copy and the caller's strip
        // stays const.
        Bytes copy = strip;
        if (TIFFWriteRawStrip(tiff, 0, copy.data(), static_cast<tmsize_t>(copy.size())) < 0) {
            TIFFClose(tiff);
            throw std::runtime_error("libtiff cannot store the strip");
        }
        TIFFClose(tiff);
    }
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) throw std::runtime_error("libtiff cannot reopen its file");
    Bytes image(rowBytes * lines);
    // The result is not tested: a strip that fails to decode does not throw here, and bytes
    // libtiff leaves unwritten keep the vector's 0, which is white.
    TIFFReadEncodedStrip(tiff, 0, image.data(), static_cast<tmsize_t>(image.size()));
    TIFFClose(tiff);
    std::vector<Bytes> rows;
    for (std::uint32_t y = 0; y < lines; ++y) {
        rows.emplace_back(image.begin() + static_cast<long>(y * rowBytes),
                          image.begin() + static_cast<long>((y + 1) * rowBytes));
    }
    return rows;
}

}  // namespace qztest
