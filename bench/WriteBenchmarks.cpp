// Group 4 coding of the A0 drawing (14000 x 10000): the core's coder line by line into a
// buffer, and the library writing the drawing as a tiled file (256-pixel Group 4 tiles,
// one thread and all of them) into memory through its callbacks, each against libtiff's
// Group 4 encoder making one strip of the same picture in an in-memory TIFF, one thread.
// Before a case is timed, its code is decoded again by libtiff and compared with the
// picture. The 60000 x 40000 scan is written as type 24 and as tiled Group 4 to a file,
// with the writer's peak heap (beside the caller's picture) as its memory goal.
#include "WriteBenchmarks.h"

#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "BenchInputs.h"
#include "HeapPeak.h"
#include "PairTiming.h"
#include "TestPictures.h"
#include "BilevelCoding.h"
#include "core/codings/g4/G4Encoder.h"
#include "ingr/ingr.h"

namespace qzbench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Packed at 8 pixels a byte, the drawing takes 1750 bytes a row and 17,500,000 in all.
constexpr std::int32_t drawingWidth = 14000, drawingHeight = 10000;
// At 7500 packed bytes a row the scan takes 300,000,000 bytes.
constexpr std::int32_t scanWidth = 60000, scanHeight = 40000;
// In MiB. Both packed pictures are larger than this (the drawing is about 16.7 MiB, the scan about
// 286), so a writer that keeps a whole picture of its own misses the goal.
constexpr double writePeakGoalMiB = 16;

// libtiff's encoder, timed from the open of an in-memory TIFF to its close: FillOrder 2,
// the picture in one strip.
struct LibtiffOutput {
    // The end of this vector is the end of the file for SEEK_END and SizeOut; position may lie
    // before or beyond it.
    Bytes bytes;
    std::uint64_t position = 0;
};

// Grows the buffer only when the write passes its end, so that writing over earlier bytes after a
// seek back keeps what follows them. With 50 bytes held, 100 bytes at position 8 resize it to 108.
// A gap left by a seek beyond the end is filled with zeros by the resize.
tmsize_t WriteOut(thandle_t handle, void* data, tmsize_t size) {
    auto* out = static_cast<LibtiffOutput*>(handle);
    const auto count = static_cast<std::size_t>(size);
    if (out->bytes.size() < out->position + count) out->bytes.resize(out->position + count);
    std::memcpy(out->bytes.data() + out->position, data, count);
    out->position += count;
    return size;
}
// The TIFF is opened for writing only; a read reports 0 bytes.
tmsize_t ReadNothing(thandle_t, void*, tmsize_t) {
    return 0;
}
// Moves the position without resizing; only a later write makes the buffer longer. The offset is
// unsigned, so a step back arrives as a huge number and the sum wraps to the right place: from
// 100, SEEK_CUR with -8 gives 92.
toff_t SeekOut(thandle_t handle, toff_t offset, int whence) {
    auto* out = static_cast<LibtiffOutput*>(handle);
    out->position = (whence == SEEK_CUR   ? out->position
                     : whence == SEEK_END ? out->bytes.size()
                                          : 0) +
                    offset;
    return out->position;
}
// Nothing to release: the buffer belongs to the caller and outlives the TIFF handle.
int CloseOut(thandle_t) {
    return 0;
}
toff_t SizeOut(thandle_t handle) {
    return static_cast<LibtiffOutput*>(handle)->bytes.size();
}
// Returning 0 tells libtiff that the file cannot be mapped.
int NoMapping(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmapping(thandle_t, void*, toff_t) {}

// Returns the seconds taken, or -1 when the TIFF cannot be opened or the strip cannot be written.
// `rows` must hold the whole picture, top row first, without gaps between rows other than those
// libtiff expects for the width. It is not const because libtiff takes strip data through a plain
// void pointer.
double TimeLibtiffEncode(const BilevelImage& image, Bytes& rows, LibtiffOutput& out) {
    const Clock::time_point start = Clock::now();
    out.position = 0;
    TIFF* tif = TIFFClientOpen("memory", "w", &out, ReadNothing, WriteOut, SeekOut, CloseOut,
                               SizeOut, NoMapping, NoUnmapping);
    if (tif == nullptr) return -1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // A 0 bit is white, so the packed rows go in without being inverted.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    // As many rows in a strip as the image has, so strip 0 is the whole picture and one call
    // encodes it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(image.Height()));
    const bool written =
        TIFFWriteEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0;
    // Closing writes the TIFF directory, so it comes before the clock is read. It also runs after
    // a failed strip, as the handle has to be freed either way.
    TIFFClose(tif);
    return written ? SecondsSince(start) : -1;
}

// Where the library's callbacks put a file in memory.
struct MemoryFile {
    Bytes bytes;
    std::size_t position = 0;
};

// Returns 0 for success, as does SeekMemory. Like WriteOut, it lengthens the file only when a
// write passes its end, so bytes can be rewritten in place after a seek.
int WriteMemory(void* context, const void* data, size_t size) {
    auto* file = static_cast<MemoryFile*>(context);
    if (file->bytes.size() < file->position + size) file->bytes.resize(file->position + size);
    std::memcpy(file->bytes.data() + file->position, data, size);
    file->position += size;
    return 0;
}
int SeekMemory(void* context, uint64_t offset) {
    static_cast<MemoryFile*>(context)->position = static_cast<std::size_t>(offset);
    return 0;
}

ingr_picture BilevelPicture(std::uint32_t type, const BilevelImage& image) {
    ingr_picture picture;
    // The defaults come first, since they would overwrite the fields set below.
    ingr_default_picture(&picture);
    picture.data_type = type;
    picture.tile_type = 24;
    picture.tile_size = 256;
    picture.width = static_cast<std::uint32_t>(image.Width());
    picture.height = static_cast<std::uint32_t>(image.Height());
    return picture;
}

// The library's whole write of `image`, rows handed over in bands of 256 as packed bits.
bool WriteThroughLibrary(ingr_writer* writer, const BilevelImage& image) {
    bool ok = true;
    for (std::int32_t y = 0; ok && y < image.Height(); y += 256) {
        // The last band is shorter when the height is no multiple of 256: 10000 rows make 39 full
        // bands and one of 16.
        const auto rows = static_cast<std::uint32_t>(std::min(256, image.Height() - y));
        ok = ingr_write_rows(writer, rows, image.Row(y), image.Stride(), INGR_WRITE_PACKED_BITS,
                             nullptr) == INGR_OK;
    }
    if (!ok) {
        ingr_abandon(writer);
        return false;
    }
    return ingr_finish(writer, nullptr) == INGR_OK;
}

// Decodes `file` with the library and compares it with `image`.
std::string CheckFile(const Bytes& file, const BilevelImage& image) {
    ingr_image* read = nullptr;
    if (ingr_open_memory(file.data(), file.size(), nullptr, &read, nullptr) != INGR_OK)
        return "the written file does not open";
    Bytes pixels(image.Stride() * static_cast<std::size_t>(image.Height()));
    const bool ok = ingr_read_image(read, pixels.data(), image.Stride(), INGR_READ_PACKED_BITS,
                                    nullptr) == INGR_OK;
    ingr_close(read);
    if (!ok || std::memcmp(pixels.data(), image.Row(0), pixels.size()) != 0)
        return "the written file does not read back as the picture";
    return "";
}

// Made on the first call and kept until the program ends, which is why the timing lambdas may hold
// a plain reference to it.
const BilevelImage& Drawing() {
    static const BilevelImage drawing = MakeScannedDrawing(drawingWidth, drawingHeight, 1);
    return drawing;
}

// libtiff's side of the drawing's cases.
void SetLibtiffSide(TimedPair& pair) {
    const BilevelImage& image = Drawing();
    // A copy, because the encoder wants writable rows; the lambda shares its ownership, so it
    // lives as long as the pair's timing function.
    auto rows = std::make_shared<Bytes>(
        image.Row(0), image.Row(0) + image.Stride() * static_cast<std::size_t>(image.Height()));
    auto out = std::make_shared<LibtiffOutput>();
    out->bytes.reserve(rows->size());
    pair.other = [&image, rows, out] { return TimeLibtiffEncode(image, *rows, *out); };
    pair.width = static_cast<std::uint32_t>(image.Width());
    pair.pixels = std::uint64_t{pair.width} * static_cast<std::uint32_t>(image.Height());
}

TimedPair PrepareEncode() {
    TimedPair pair;
    const BilevelImage& image = Drawing();
    auto code = std::make_shared<qz::WorkBytes>();
    code->reserve(image.Stride() * static_cast<std::size_t>(image.Height()) / 4);
    // Each run starts with an empty buffer and a new encoder, so no state passes from one run to
    // the next. Finish must follow the last line.
    const auto encode = [&image, code] {
        code->clear();
        qz::G4Encoder encoder(static_cast<std::uint32_t>(image.Width()));
        for (std::int32_t y = 0; y < image.Height(); ++y)
            encoder.EncodeLine(image.Row(y), 0, *code);
        encoder.Finish(*code);
    };
    // An untimed run, which yields the code that libtiff decodes below.
    encode();
    const std::size_t size = image.Stride() * static_cast<std::size_t>(image.Height());
    std::size_t decodedSize = 0;
    const auto decoded =
        qztest::DecodeG4Tiff(WrapGroup4InTiff(Bytes(code->begin(), code->end()), image.Width(),
                                              image.Height(), pair.error),
                             decodedSize);
    // The size is compared before the bytes, so memcmp does not read past a shorter decoded
    // buffer.
    if (decoded == nullptr || decodedSize != size ||
        std::memcmp(decoded.get(), image.Row(0), size) != 0) {
        pair.error = "libtiff does not decode our Group 4 code to the drawing";
        return pair;
    }
    pair.ours = [encode] {
        const Clock::time_point start = Clock::now();
        encode();
        return SecondsSince(start);
    };
    SetLibtiffSide(pair);
    return pair;
}

TimedPair PrepareTiledWrite() {
    TimedPair pair;
    const BilevelImage& image = Drawing();
    auto file = std::make_shared<MemoryFile>();
    // Reserved before the heap baseline is taken, so the output does not count towards the
    // writer's peak while it stays within a quarter of the packed picture: 4,375,000 bytes at 1750
    // a row.
    file->bytes.reserve(image.Stride() * static_cast<std::size_t>(image.Height()) / 4);
    const auto write = [&image, file] {
        // Rewinds without clearing, so later runs write over the bytes of the first, untimed one
        // and need not grow the vector again.
        file->position = 0;
        const ingr_write_callbacks callbacks{file.get(), WriteMemory, SeekMemory, nullptr};
        const ingr_picture picture = BilevelPicture(65, image);
        ingr_writer* writer = nullptr;
        if (ingr_create_callbacks(&callbacks, &picture, &writer, nullptr) != INGR_OK) return false;
        return WriteThroughLibrary(writer, image);
    };
    // The baseline is taken after the drawing and the file buffer exist; the difference from the
    // peak is then what the write itself adds.
    ResetHeapPeak();
    const std::size_t live = HeapLiveBytes();
    if (!write()) {
        pair.error = "the library cannot write the drawing";
        return pair;
    }
    if (HeapCountingAvailable()) pair.peakBytes = static_cast<double>(HeapPeakBytes() - live);
    pair.error = CheckFile(file->bytes, image);
    if (!pair.error.empty()) return pair;
    pair.ours = [write] {
        const Clock::time_point start = Clock::now();
        // A negative time stands for a failed write, as in TimeLibtiffEncode.
        return write() ? SecondsSince(start) : -1.0;
    };
    SetLibtiffSide(pair);
    return pair;
}

// The scan written to a file in the workspace, as type 24 or tiled; its time against
// libtiff's encoder on the same picture in memory.
TimedPair PrepareScanWrite(std::uint32_t type) {
    TimedPair pair;
    if (Workspace().empty()) {
        pair.error = "cannot create a temporary folder";
        return pair;
    }
    // Shared, unlike the drawing: this picture is local to the call, and both timing lambdas must
    // keep it alive after the return.
    auto image = std::make_shared<BilevelImage>(MakeScannedDrawing(scanWidth, scanHeight, 60));
    // The type is part of the name, so the two scan cases do not write over each other's file.
    const std::string path =
        (Workspace() / ("written-scan.type" + std::to_string(type) + ".cit")).string();
    const auto write = [image, path, type] {
        const ingr_picture picture = BilevelPicture(type, *image);
        ingr_writer* writer = nullptr;
        if (ingr_create_file(path.c_str(), &picture, &writer, nullptr) != INGR_OK) return false;
        return WriteThroughLibrary(writer, *image);
    };
    // The scan is already in memory here, so it falls into the baseline and not into the writer's
    // peak.
    ResetHeapPeak();
    const std::size_t live = HeapLiveBytes();
    if (!write()) {
        pair.error = "the library cannot write the scan";
        return pair;
    }
    if (HeapCountingAvailable()) pair.peakBytes = static_cast<double>(HeapPeakBytes() - live);
    pair.ours = [write] {
        const Clock::time_point start = Clock::now();
        return write() ? SecondsSince(start) : -1.0;
    };
    // Copied only after the peak has been read, which keeps these further 300,000,000 bytes out of
    // the measurement.
    auto rows = std::make_shared<Bytes>(
        image->Row(0), image->Row(0) + image->Stride() * static_cast<std::size_t>(scanHeight));
    auto out = std::make_shared<LibtiffOutput>();
    pair.other = [image, rows, out] { return TimeLibtiffEncode(*image, *rows, *out); };
    pair.width = scanWidth;
    // Widened before multiplying: 2,400,000,000 pixels do not fit a signed 32-bit integer.
    pair.pixels = std::uint64_t{scanWidth} * scanHeight;
    return pair;
}

}  // namespace

// Hands over the preparing functions without calling them, so registering does not itself draw a
// picture or write a file.
void RegisterWriteCases() {
    AddTimedPair("Write/Group4Encode/Drawing14000x10000", {"libtiff G4 encode", 1.0, 0},
                 PrepareEncode);
    // Builds the same two names as the tiled cases registered below; the spellings have to be
    // changed together.
    for (const char* threads : {"1", "all"})
        RegisterPeakGoal(std::string("Write/Type65Group4/Drawing14000x10000/threads:") + threads,
                         writePeakGoalMiB);
    AddTimedPair("Write/Type65Group4/Drawing14000x10000/threads:1", {"libtiff G4 encode", 1.0, 0},
                 PrepareTiledWrite, "1");
    AddTimedPair("Write/Type65Group4/Drawing14000x10000/threads:all", {"libtiff G4 encode", 0.3, 0},
                 PrepareTiledWrite, nullptr);
    for (std::uint32_t type : {24u, 65u}) {
        const std::string name = "Write/Type" + std::to_string(type) + "/Scan60000x40000";
        RegisterPeakGoal(name, writePeakGoalMiB);
        // The lambda binds the type by value, since the loop variable is gone by the time a case
        // runs.
        AddTimedPair(
            name, {"libtiff G4 encode, in memory", 1.5, 0},
            [type] { return PrepareScanWrite(type); }, type == 65 ? nullptr : "");
    }
}

}  // namespace qzbench
