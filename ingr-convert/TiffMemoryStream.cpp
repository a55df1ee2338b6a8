/*
 * Lets libtiff write and read a TIFF that lives in a byte vector. Open hands libtiff a set of
 * static procedures with the object itself as their handle, and Self turns that handle back into
 * the object. Reads, writes and seeks share one position in the bytes, as with a file. The first
 * error libtiff reports is kept as text, and Close returns it as failure.
 */
#include "TiffMemoryStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace ingrconvert {

namespace {

// The handle is the `this` that Open passed, so the object must stay at its address while the TIFF
// is open.
TiffMemoryStream& Self(thandle_t stream) {
    return *static_cast<TiffMemoryStream*>(stream);
}

}  // namespace

// TIFFClose may still write through WriteProc, so it runs here in the body, while the members are
// alive.
TiffMemoryStream::~TiffMemoryStream() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

TIFF* TiffMemoryStream::Open(const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        error_ = "out of memory";
        return nullptr;
    }
    // The handlers are set before the open, so that an error during the open itself reaches this
    // object.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &ErrorProc, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &WarningProc, this);
    tiff_ = TIFFClientOpenExt("memory", mode, this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                              &SizeProc, &MapProc, &UnmapProc, options);
    // libtiff has taken what it needs by now, so the options are freed whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr && error_.empty()) error_ = "libtiff cannot open the data";
    return tiff_;
}

// A second call closes nothing and gives the same answer, since the error text is not cleared.
bool TiffMemoryStream::Close() {
    if (tiff_ != nullptr) {
        TIFFClose(tiff_);
        tiff_ = nullptr;
    }
    return error_.empty();
}

tmsize_t TiffMemoryStream::ReadProc(thandle_t stream, void* buffer, tmsize_t size) {
    TiffMemoryStream& self = Self(stream);
    if (size <= 0 || self.position_ >= self.data_.size()) return 0;
    // A read near the end is cut short: 4 bytes asked for at position 8 of 10 give 2. The check
    // above keeps the subtraction from wrapping round.
    const std::size_t count =
        std::min(static_cast<std::size_t>(size), self.data_.size() - self.position_);
    std::memcpy(buffer, self.data_.data() + self.position_, count);
    self.position_ += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t TiffMemoryStream::WriteProc(thandle_t stream, void* buffer, tmsize_t size) {
    TiffMemoryStream& self = Self(stream);
    if (size <= 0) return 0;
    const auto count = static_cast<std::size_t>(size);
    try {
        // The data grows only when the write ends past it, and resize fills a gap with zeros: 4
        // bytes at position 12 of 8 make 16, with bytes 8 to 11 zero.
        if (self.data_.size() < self.position_ + count) self.data_.resize(self.position_ + count);
    } catch (const std::bad_alloc&) {
        return -1;  // libtiff reports the failed write
    }
    std::memcpy(self.data_.data() + self.position_, buffer, count);
    self.position_ += count;
    return size;
}

toff_t TiffMemoryStream::SeekProc(thandle_t stream, toff_t offset, int whence) {
    TiffMemoryStream& self = Self(stream);
    // SEEK_SET keeps base 0. The offset is unsigned, so a step back arrives wrapped round and the
    // sum wraps back: 10 with an offset of -4 gives 6.
    std::size_t base = 0;
    if (whence == SEEK_CUR) base = self.position_;
    if (whence == SEEK_END) base = self.data_.size();
    // A seek past the end is allowed; the gap is filled by the next write.
    self.position_ = base + static_cast<std::size_t>(offset);
    return self.position_;
}

int TiffMemoryStream::CloseProc(thandle_t) {
    return 0;
}

toff_t TiffMemoryStream::SizeProc(thandle_t stream) {
    return Self(stream).data_.size();
}

// Zero means that there is no mapping, so libtiff reads through ReadProc.
int TiffMemoryStream::MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void TiffMemoryStream::UnmapProc(thandle_t, void*, toff_t) {}

int TiffMemoryStream::ErrorProc(TIFF*, void* stream, const char* module, const char* format,
                                va_list arguments) {
    TiffMemoryStream& self = Self(stream);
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
    // Only the first message is kept, as later ones may just follow from it.
    if (self.error_.empty()) {
        self.error_ = std::string("libtiff: ") + (module != nullptr ? module : "") + ": " + message;
    }
    return 1;  // handled: nothing goes to the process's standard error
}

// Warnings (for instance about tags a reader does not know) change nothing in the data.
int TiffMemoryStream::WarningProc(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace ingrconvert
