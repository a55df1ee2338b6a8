// A TIFF file held in memory, opened through libtiff's client interface: the writer builds
// its output there (the output file is written only once it is complete), and the sample
// generator and the tests read TIFF data back from memory. libtiff reports its errors to
// the stream, not to the process's standard error, so parallel conversions keep their
// messages apart.
#ifndef INGR_CONVERT_TIFF_MEMORY_STREAM_H
#define INGR_CONVERT_TIFF_MEMORY_STREAM_H

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ingrconvert {

class TiffMemoryStream {
public:
    TiffMemoryStream() = default;  // empty, for writing
    explicit TiffMemoryStream(std::vector<std::uint8_t> contents) : data_(std::move(contents)) {}
    ~TiffMemoryStream();
    TiffMemoryStream(const TiffMemoryStream&) = delete;
    TiffMemoryStream& operator=(const TiffMemoryStream&) = delete;

    // `mode` as for TIFFOpen ("w", "r"). Null on failure; Error() says why. The TIFF is
    // closed with Close() or with the stream.
    TIFF* Open(const char* mode);
    // Closes the TIFF (writing a pending directory) and returns false if libtiff reported
    // an error at any time.
    bool Close();

    const std::vector<std::uint8_t>& Contents() const { return data_; }
    std::vector<std::uint8_t> TakeContents() { return std::move(data_); }
    const std::string& Error() const { return error_; }

private:
    static tmsize_t ReadProc(thandle_t stream, void* buffer, tmsize_t size);
    static tmsize_t WriteProc(thandle_t stream, void* buffer, tmsize_t size);
    static toff_t SeekProc(thandle_t stream, toff_t offset, int whence);
    static int CloseProc(thandle_t stream);
    static toff_t SizeProc(thandle_t stream);
    static int MapProc(thandle_t stream, void** base, toff_t* size);
    static void UnmapProc(thandle_t stream, void* base, toff_t size);
    static int ErrorProc(TIFF* tiff, void* stream, const char* module, const char* format,
                         va_list arguments);
    static int WarningProc(TIFF* tiff, void* stream, const char* module, const char* format,
                           va_list arguments);

    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
    TIFF* tiff_ = nullptr;
    std::string error_;
};

}  // namespace ingrconvert

#endif
