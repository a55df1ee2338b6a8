/*
 * Codes and decodes Group 4 strips with libtiff, using TIFFs that exist only in memory. Strips
 * passed in and out have their first bit in bit 0, so ReverseBits converts them wherever the TIFF
 * is tagged most significant bit first. Each handle works on a MemoryFile or MemoryView that its
 * caller owns and that must outlive it. A written TIFF is complete only once its handle is closed,
 * which is why the writers sit in inner scopes. Writing fails by exception with libtiff's last
 * message, while decoding leaves rows white or returns null.
 */
#include "LibtiffG4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qztest {

namespace {

// A growable in-memory file that libtiff writes, and a read-only view that it reads and
// maps; both serve TIFFClientOpen.
struct MemoryFile {
    Bytes bytes;
    // May lie past the end after a seek; the next write then fills the gap with zeros.
    std::uint64_t position = 0;
};

struct MemoryView {
    // Borrowed, so the bytes must stay alive and unmoved until the TIFF is closed.
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t position = 0;
};

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0) return 0;
    const auto count = static_cast<std::size_t>(size);
    const auto end = static_cast<std::size_t>(file->position) + count;
    // libtiff goes back to patch bytes it wrote earlier, such as the directory offset in the
    // header. The file therefore grows only when a write ends beyond it and never shrinks.
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, buffer, count);
    file->position = end;
    return size;
}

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
    // toff_t is unsigned, so a backward seek arrives as a wrapped value and the sum wraps back:
    // position 100 with an offset of -4 gives 96.
    file->position = base + offset;
    return file->position;
}

toff_t FileSize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

tmsize_t ReadView(thandle_t handle, void* buffer, tmsize_t size) {
    auto* view = static_cast<MemoryView*>(handle);
    // A position at or past the end is caught first, because the subtraction below would wrap.
    if (size <= 0 || view->position >= view->size) return 0;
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

int MapView(thandle_t handle, void** base, toff_t* size) {
    auto* view = static_cast<MemoryView*>(handle);
    *base = const_cast<std::uint8_t*>(view->data);  // libtiff only reads a mapped file
    *size = view->size;
    // 1 reports success, after which libtiff can read the view's bytes in place. They are not a
    // real mapping, so NoUnmap has nothing to release.
    return 1;
}

int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}
// The bytes belong to whoever opened the TIFF, so closing leaves them alone; 0 means success.
int CloseProc(thandle_t) {
    return 0;
}

// libtiff reports through handlers; the last message is kept for the caller, and nothing
// is printed.
thread_local std::string lastTiffMessage;

__attribute__((format(printf, 2, 0))) void KeepMessage(const char* module, const char* format,
                                                       va_list arguments) {
    char text[512];
    // Longer messages are cut to 511 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    lastTiffMessage = std::string(module != nullptr ? module : "libtiff") + ": " + text;
}

void InstallHandlers() {
    // The handlers hold for the whole process, whereas the message is kept per thread. The static
    // initialiser runs once, even when several threads open their first TIFF together.
    static const bool installed = [] {
        TIFFSetErrorHandler(KeepMessage);
        // With no warning handler, a warning cannot replace the error message that Fail reports.
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    static_cast<void>(installed);
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + lastTiffMessage);
}

struct TiffCloser {
    // For a TIFF being written, closing also writes out its directory. unique_ptr does not call
    // this for a null handle.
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

void SetGroup4Tags(TIFF* tif, std::uint32_t width, std::uint32_t lines, std::uint16_t fillOrder) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, lines);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // a 1 bit is black
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds the whole picture, so the code elsewhere needs strip 0 only.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, lines);
}

std::uint8_t ReverseBits(std::uint8_t byte) {
    // Swaps nibbles, then pairs, then single bits: 0x08 becomes 0x80, 0x20 and finally 0x10.
    byte = static_cast<std::uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = static_cast<std::uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return static_cast<std::uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

std::size_t RowBytes(std::uint32_t width) {
    // 9 pixels take 2 bytes. Widening first keeps the + 7 from wrapping for widths near the 32-bit
    // limit.
    return (std::size_t{width} + 7) / 8;
}

// Decodes the strip of `tiff` into `size` bytes at `rows`; what libtiff decoded, or -1.
tmsize_t DecodeStrip(const Bytes& tiff, std::uint8_t* rows, tmsize_t size) {
    MemoryView view{tiff.data(), tiff.size()};
    // Declared after the view, so it is closed before the view goes away.
    TiffHandle tif = OpenInMemory(view);
    if (!tif) return -1;
    return TIFFReadEncodedStrip(tif.get(), 0, rows, size);
}

}  // namespace

Bytes PackBilevelRows(std::uint32_t width, std::uint32_t lines, const BilevelPixels& black) {
    const std::size_t rowBytes = RowBytes(width);
    Bytes rows(rowBytes * lines, 0);
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Pixel 10 is byte 1, mask 0x80 >> 2 = 0x20. The bits behind the last pixel stay 0.
            if (black(x, y)) rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return rows;
}

Bytes EncodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines, const std::uint8_t* rows) {
    const std::size_t size = RowBytes(width) * lines;
    MemoryFile file;
    {
        TiffHandle tif = CreateInMemory(file);
        if (!tif) Fail("libtiff cannot create a TIFF in memory");
        SetGroup4Tags(tif.get(), width, lines, FILLORDER_MSB2LSB);
        // libtiff wants a writable buffer; the caller's rows stay as they are.
        Bytes copy(rows, rows + size);
        if (TIFFWriteEncodedStrip(tif.get(), 0, copy.data(), static_cast<tmsize_t>(size)) < 0)
            Fail("libtiff cannot encode the strip");
    }
    // Taken only now that the writer is closed: until then the bytes could still grow and move.
    MemoryView view{file.bytes.data(), file.bytes.size()};
    TiffHandle tif = OpenInMemory(view);
    if (!tif) Fail("libtiff cannot reopen its TIFF");
    const auto rawSize = static_cast<tmsize_t>(TIFFGetStrileByteCount(tif.get(), 0));
    Bytes strip(static_cast<std::size_t>(rawSize > 0 ? rawSize : 0));
    // The raw read returns the coded bytes undecoded; an empty or short strip is an error.
    if (rawSize <= 0 || TIFFReadRawStrip(tif.get(), 0, strip.data(), rawSize) != rawSize)
        Fail("libtiff cannot read its strip back");
    std::transform(strip.begin(), strip.end(), strip.begin(), ReverseBits);
    return strip;
}

Bytes EncodeG4WithLibtiff(std::uint32_t width, const std::vector<Bytes>& rows) {
    const std::size_t rowBytes = RowBytes(width);
    Bytes image;
    image.reserve(rowBytes * rows.size());
    for (const Bytes& row : rows) {
        // One row of another length would shift all the rows behind it in the joined image.
        if (row.size() != rowBytes) throw std::invalid_argument("row of the wrong size");
        image.insert(image.end(), row.begin(), row.end());
    }
    return EncodeG4WithLibtiff(width, static_cast<std::uint32_t>(rows.size()), image.data());
}

Bytes WrapG4InTiff(const Bytes& strip, std::uint32_t width, std::uint32_t lines, bool lsbFirst) {
    MemoryFile file;
    {
        TiffHandle tif = CreateInMemory(file);
        if (!tif) Fail("libtiff cannot create a TIFF in memory");
        SetGroup4Tags(tif.get(), width, lines, lsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
        Bytes coded = strip;
        // The tag only declares the bit order, so the bits are turned in a copy to match it.
        if (!lsbFirst) std::transform(coded.begin(), coded.end(), coded.begin(), ReverseBits);
        if (TIFFWriteRawStrip(tif.get(), 0, coded.data(), static_cast<tmsize_t>(coded.size())) < 0)
            Fail("libtiff cannot store the strip");
    }
    // A member is not moved implicitly on return, so without std::move the whole file would be
    // copied.
    return std::move(file.bytes);
}

std::vector<Bytes> DecodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines,
                                       const Bytes& strip) {
    const std::size_t rowBytes = RowBytes(width);
    Bytes image(rowBytes * lines, 0);
    // What libtiff could not decode stays white; the caller compares the rows.
    DecodeStrip(WrapG4InTiff(strip, width, lines), image.data(),
                static_cast<tmsize_t>(image.size()));
    std::vector<Bytes> rows;
    rows.reserve(lines);
    for (std::uint32_t y = 0; y < lines; ++y) {
        const auto from = image.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        rows.emplace_back(from, from + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return rows;
}

std::unique_ptr<std::uint8_t[]> DecodeG4Tiff(const Bytes& tiff, std::size_t& size) {
    MemoryView view{tiff.data(), tiff.size()};
    TiffHandle tif = OpenInMemory(view);
    if (!tif) return nullptr;
    const tmsize_t stripSize = TIFFStripSize(tif.get());
    if (stripSize <= 0) return nullptr;
    // Not cleared: the fax decoder writes every byte of every row (see the header for the
    // bits after the last pixel).
    auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(stripSize));
    // A partial decode is refused because the rest of the buffer would be uninitialised. `size` is
    // set only on success.
    if (TIFFReadEncodedStrip(tif.get(), 0, rows.get(), stripSize) != stripSize) return nullptr;
    size = static_cast<std::size_t>(stripSize);
    return rows;
}

}  // namespace qztest
