/*
 * Runs libtiff on memory instead of files, through callbacks over a growing buffer for writing and
 * a borrowed block for reading. EncodeGroup4 writes a one-strip TIFF, closes it, reopens the bytes
 * and lifts out the coded strip with its bits reversed; WrapGroup4InTiff puts such a strip back
 * into a TIFF, which DecodeTiffStrip can then expand. A written TIFF is complete only after its
 * handle is closed, which is why the writers keep the handle in an inner block. Error texts travel
 * from libtiff's handler through a per-thread string.
 */
#include "TiffG4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qzbench {

namespace {

// A growable in-memory file that libtiff writes, and a read-only view that it reads and
// maps; both serve TIFFClientOpen.
struct MemoryFile {
    Bytes bytes;
    // May lie past the end after a seek; the next write fills the gap with zeros.
    std::uint64_t position = 0;
};

// Borrows its bytes: the block has to stay in place and unchanged until the TIFF opened on it is
// closed.
struct MemoryView {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t position = 0;
};

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0) return 0;
    const auto count = static_cast<std::size_t>(size);
    const auto end = static_cast<std::size_t>(file->position) + count;
    // Grows but never shrinks, because libtiff also goes back to overwrite earlier bytes, such as
    // the directory offset in the header. With 10 bytes stored, writing 4 at position 16 makes 20,
    // and bytes 10 to 15 are zero.
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, buffer, count);
    file->position = end;
    return size;
}

// TIFFClientOpen wants both a read and a write callback whatever the mode; the direction that is
// not served reports 0 bytes.
tmsize_t NoRead(thandle_t, void*, tmsize_t) {
    return 0;
}
tmsize_t NoWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? file->position
                               : whence == SEEK_END ? file->bytes.size()
                                                    : 0;
    // toff_t is unsigned, so a backward offset arrives as a huge number and the wrapping sum still
    // comes out right: 100 plus (2^64 - 4) is 96.
    file->position = base + offset;
    return file->position;
}

toff_t FileSize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

tmsize_t ReadView(thandle_t handle, void* buffer, tmsize_t size) {
    auto* view = static_cast<MemoryView*>(handle);
    // This test also keeps the subtraction below from wrapping when a seek went past the end.
    if (size <= 0 || view->position >= view->size) return 0;
    // Near the end the read is short: 20 bytes asked for at position 90 of 100 give 10.
    const std::size_t take = std::min(static_cast<std::size_t>(size),
                                      view->size - static_cast<std::size_t>(view->position));
    std::memcpy(buffer, view->data + view->position, take);
    view->position += take;
    return static_cast<tmsize_t>(take);
}

toff_t SeekView(thandle_t handle, toff_t offset, int whence) {
    auto* view = static_cast<MemoryView*>(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? view->position
                               : whence == SEEK_END ? view->size
                                                    : 0;
    view->position = base + offset;
    return view->position;
}

toff_t ViewSize(thandle_t handle) {
    return static_cast<MemoryView*>(handle)->size;
}

// Returning 1 tells libtiff that the mapping worked, so it can take coded bytes straight from the
// block. NoMap's 0 makes it use the other callbacks instead.
int MapView(thandle_t handle, void** base, toff_t* size) {
    auto* view = static_cast<MemoryView*>(handle);
    *base = const_cast<std::uint8_t*>(view->data);  // libtiff only reads a mapped file
    *size = view->size;
    return 1;
}

int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}
// Neither unmapping nor closing frees anything, since the memory belongs to the caller.
void NoUnmap(thandle_t, void*, toff_t) {}
int CloseProc(thandle_t) {
    return 0;
}

// libtiff reports through handlers; the last message is kept for the caller.
thread_local std::string lastTiffMessage;

__attribute__((format(printf, 2, 0))) void KeepMessage(const char* module, const char* format,
                                                       va_list arguments) {
    char text[512];
    // Longer messages are cut to 511 characters and a terminating zero.
    std::vsnprintf(text, sizeof text, format, arguments);
    lastTiffMessage = std::string(module != nullptr ? module : "libtiff") + ": " + text;
}

void InstallHandlers() {
    // The handlers are set for the whole process. A static local's initialiser runs once, even
    // when several threads arrive together. Warnings are switched off, so they are not printed.
    static const bool installed = [] {
        TIFFSetErrorHandler(KeepMessage);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    static_cast<void>(installed);
}

struct TiffCloser {
    // TIFFClose also writes out the pending directory of a file being created. unique_ptr skips
    // this call for a null handle.
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle CreateInMemory(MemoryFile& file) {
    InstallHandlers();
    return TiffHandle(TIFFClientOpen("memory", "w", &file, NoRead, WriteProc, SeekFile, CloseProc,
                                     FileSize, NoMap, NoUnmap));
}

TiffHandle OpenInMemory(MemoryView& view) {
    InstallHandlers();
    return TiffHandle(TIFFClientOpen("memory", "r", &view, ReadView, NoWrite, SeekView, CloseProc,
                                     ViewSize, MapView, NoUnmap));
}

void SetGroup4Tags(TIFF* tif, std::int32_t width, std::int32_t height, std::uint16_t fillOrder) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // A 0 bit is white and a 1 bit is black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Making the strip as tall as the image leaves a single strip, so strip 0 is the whole
    // picture.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
}

// Mirrors a byte: 0x16 (00010110) becomes 0x68 (01101000). Applying it twice gives the byte back,
// so the same function converts in both directions.
std::uint8_t ReverseBits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int i = 0; i < 8; ++i) {
        if ((byte & (1u << i)) != 0) reversed = static_cast<std::uint8_t>(reversed | 0x80u >> i);
    }
    return reversed;
}

}  // namespace

Bytes EncodeGroup4(const BilevelImage& image, std::string& error) {
    MemoryFile file;
    {
        // The handle must be gone before file.bytes is read below, as closing it finishes the
        // TIFF.
        TiffHandle tif = CreateInMemory(file);
        if (!tif) {
            error = "cannot create a TIFF in memory: " + lastTiffMessage;
            return {};
        }
        SetGroup4Tags(tif.get(), image.Width(), image.Height(), FILLORDER_MSB2LSB);
        // The rows are passed as one block, so they must follow each other from Row(0), with a
        // stride of the (width + 7) / 8 bytes that libtiff expects.
        const std::size_t size = image.Stride() * static_cast<std::size_t>(image.Height());
        // libtiff wants a writable buffer; the image stays as it is.
        Bytes rows(image.Row(0), image.Row(0) + size);
        if (TIFFWriteEncodedStrip(tif.get(), 0, rows.data(), static_cast<tmsize_t>(size)) < 0) {
            error = "Group 4 encoding failed: " + lastTiffMessage;
            return {};
        }
    }
    MemoryView view{file.bytes.data(), file.bytes.size()};
    TiffHandle tif = OpenInMemory(view);
    if (!tif) {
        error = "cannot reopen the encoded TIFF: " + lastTiffMessage;
        return {};
    }
    const tmsize_t rawSize = static_cast<tmsize_t>(TIFFGetStrileByteCount(tif.get(), 0));
    Bytes coded(static_cast<std::size_t>(rawSize));
    // The raw read skips decoding and returns the strip's bytes as stored. A short count is
    // treated as a failure, just like an empty strip.
    if (rawSize <= 0 || TIFFReadRawStrip(tif.get(), 0, coded.data(), rawSize) != rawSize) {
        error = "cannot read the coded strip back: " + lastTiffMessage;
        return {};
    }
    std::transform(coded.begin(), coded.end(), coded.begin(), ReverseBits);
    return coded;
}

Bytes WrapGroup4InTiff(const Bytes& group4, std::int32_t width, std::int32_t height,
                       std::string& error, bool lsbFirst) {
    MemoryFile file;
    {
        TiffHandle tif = CreateInMemory(file);
        if (!tif) {
            error = "cannot create a TIFF in memory: " + lastTiffMessage;
            return {};
        }
        // The tag has to agree with the bytes: they are reversed below exactly when it says most
        // significant bit first.
        SetGroup4Tags(tif.get(), width, height, lsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
        // A copy, because the bits may be reversed in it and TIFFWriteRawStrip takes a non-const
        // pointer.
        Bytes coded = group4;
        if (!lsbFirst) std::transform(coded.begin(), coded.end(), coded.begin(), ReverseBits);
        if (TIFFWriteRawStrip(tif.get(), 0, coded.data(), static_cast<tmsize_t>(coded.size())) <
            0) {
            error = "cannot store the coded strip: " + lastTiffMessage;
            return {};
        }
    }
    // A member of a local is not moved by a plain return, so std::move avoids copying the whole
    // TIFF.
    return std::move(file.bytes);
}

// Reports failure by null alone and leaves size untouched then. The view is declared before the
// handle, so it is destroyed after the TIFF is closed.
std::unique_ptr<std::uint8_t[]> DecodeTiffStrip(const Bytes& tiff, std::size_t& size) {
    MemoryView view{tiff.data(), tiff.size()};
    TiffHandle tif = OpenInMemory(view);
    if (!tif) return nullptr;
    // The decoded size, from the tags: 1000 x 100 pixels give 125 * 100 = 12,500 bytes.
    const tmsize_t stripSize = TIFFStripSize(tif.get());
    if (stripSize <= 0) return nullptr;
    // Not cleared: the fax decoder writes every byte of every row.
    auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(stripSize));
    // Only a full strip counts, so a caller never gets a buffer with undecoded rows at its end.
    if (TIFFReadEncodedStrip(tif.get(), 0, rows.get(), stripSize) != stripSize) return nullptr;
    size = static_cast<std::size_t>(stripSize);
    return rows;
}

}  // namespace qzbench
