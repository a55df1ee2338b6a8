#include "TiffStream.h"

#include <cstdarg>
#include <cstdio>

namespace ingrconvert {

namespace {

TiffStream& Self(thandle_t stream) {
    return *static_cast<TiffStream*>(stream);
}

}  // namespace

TiffStream::~TiffStream() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

TIFF* TiffStream::Open(const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        error_ = "out of memory";
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, &ErrorProc, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &WarningProc, this);
    tiff_ = TIFFClientOpenExt("TIFF data", mode, this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                              &SizeProc, &MapProc, &UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr && error_.empty()) error_ = "libtiff cannot open the data";
    return tiff_;
}

bool TiffStream::Close() {
    if (tiff_ != nullptr) {
        TIFFClose(tiff_);
        tiff_ = nullptr;
    }
    return error_.empty();
}

tmsize_t TiffStream::ReadProc(thandle_t stream, void* buffer, tmsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tmsize_t>(Self(stream).sink_.Read(buffer, static_cast<std::size_t>(size)));
}

tmsize_t TiffStream::WriteProc(thandle_t stream, void* buffer, tmsize_t size) {
    if (size <= 0) return 0;
    // libtiff reports a short write; the sink keeps the reason.
    return Self(stream).sink_.Write(buffer, static_cast<std::size_t>(size)) ? size : -1;
}

toff_t TiffStream::SeekProc(thandle_t stream, toff_t offset, int whence) {
    OutputSink& sink = Self(stream).sink_;
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = sink.Position();
    if (whence == SEEK_END) base = sink.Size();
    // A seek past the end is allowed; the gap is filled by the next write.
    sink.Seek(base + offset);
    return sink.Position();
}

int TiffStream::CloseProc(thandle_t) {
    return 0;
}

toff_t TiffStream::SizeProc(thandle_t stream) {
    return Self(stream).sink_.Size();
}

int TiffStream::MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void TiffStream::UnmapProc(thandle_t, void*, toff_t) {}

int TiffStream::ErrorProc(TIFF*, void* stream, const char* module, const char* format,
                          va_list arguments) {
    TiffStream& self = Self(stream);
    char message[512];
    // The format is libtiff's own, checked there.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vsnprintf(message, sizeof message, format, arguments);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (self.error_.empty()) {
        self.error_ = std::string("libtiff: ") + (module != nullptr ? module : "") + ": " + message;
    }
    return 1;  // handled: nothing goes to the process's standard error
}

// Warnings (for instance about tags a reader does not know) change nothing in the data.
int TiffStream::WarningProc(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace ingrconvert
