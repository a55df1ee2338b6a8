// libtiff's client interface over an OutputSink: the TIFF writer makes its output straight
// in the conversion's temporary file, and TIFF data made or read in memory goes through
// the same procedures. libtiff reports its errors to the stream, not to the process's
// standard error, so parallel conversions keep their messages apart.
#ifndef INGR_CONVERT_TIFF_STREAM_H
#define INGR_CONVERT_TIFF_STREAM_H

#include <tiffio.h>

#include <string>

#include "OutputSink.h"

namespace ingrconvert {

class TiffStream {
public:
    // The sink must outlive the stream.
    explicit TiffStream(OutputSink& sink) : sink_(sink) {}
    ~TiffStream();
    TiffStream(const TiffStream&) = delete;
    TiffStream& operator=(const TiffStream&) = delete;

    // `mode` as for TIFFOpen ("w", "r"). Null on failure; Error() says why. The TIFF is
    // closed with Close() or with the stream.
    TIFF* Open(const char* mode);
    // Closes the TIFF (writing a pending directory) and returns false if libtiff reported
    // an error at any time.
    bool Close();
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

    OutputSink& sink_;
    TIFF* tiff_ = nullptr;
    std::string error_;
};

}  // namespace ingrconvert

#endif
