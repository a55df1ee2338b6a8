// The read benchmarks. Every case times, iteration by iteration on the same bytes, our whole
// read of a file (qzReadImageW: open, header, decode, bitmap handed back) and the thing it
// is measured against: libtiff's decode of the same Group 4 data, a plain read and copy of
// the same file, or, for the run-length types, the time a read at the goal speed would take.
// Our time is the benchmark's time; the other's and their ratio are counters, and a summary
// table at the end says which goals are met. Before a case is timed its first read is
// checked pixel for pixel against the picture that was written, and its peak heap is taken.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BatchBenchmarks.h"
#include "BenchInputs.h"
#include "BitmapChecks.h"
#include "ConverterBenchmarks.h"
#include "GoalSummary.h"
#include "HeapPeak.h"
#include "IngrBenchFiles.h"
#include "IngrFileBuilder.h"
#include "JpegBenchmarks.h"
#include "LibraryBenchmarks.h"
#include "PairTiming.h"
#include "RotationBenchmarks.h"
#include "TestPictures.h"
#include "WriteBenchmarks.h"
#include "qzrdINGR/qzGlobalMemory.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qzbench {

namespace {

using Clock = std::chrono::steady_clock;
using Output = std::unique_ptr<std::uint8_t[]>;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr std::uint32_t tileSize = 256;
constexpr double runLengthGoalPixelsPerSecond = 500e6;
constexpr double colourRunLengthGoalPixelsPerSecond = 1000e6;

// What timing a case needs, made once per case.
struct PreparedCase {
    std::string error;
    std::u16string path;
    std::uint32_t width = 0;
    std::uint64_t pixels = 0;
    std::function<Output()> peer;  // empty for a case measured against a speed
    // A peer that times itself (a read through the module, whose freeing is not timed);
    // negative when it fails.
    std::function<double()> timedPeer;
    double bitmapBytes = 0;   // set for the bounded-work cases: times are also given per byte
    double limitSeconds = 0;  // the time a read at the goal speed takes
    double peakBytes = -1;
    double blockBytes = 0;
    double freshBlockSeconds = 0;  // obtaining and first touching a block of the bitmap's size
};

std::u16string Utf16FromAscii(const std::string& text, std::string& error) {
    std::u16string wide;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) error = "temporary folder path is not ASCII";
        wide.push_back(static_cast<char16_t>(c));
    }
    return wide;
}

struct OurRead {
    QzStatus status = E_FAIL;
    HGLOBAL bitmap = nullptr;
};

OurRead ReadWithModule(const std::u16string& path) {
    OurRead read;
    std::int32_t xDpi = 0, yDpi = 0;
    QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
    read.status = qzReadImageW(path.c_str(), &read.bitmap, &xDpi, &yDpi, description);
    return read;
}

// What a new block of `size` bytes costs before anything is decoded into it: its
// allocation and the first write to each of its pages (the fastest of three tries). Every
// read pays this for its bitmap, and so does each peer for its image buffer.
double FreshBlockSeconds(std::size_t size) {
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Clock::time_point start = Clock::now();
        auto* block = static_cast<volatile std::uint8_t*>(std::calloc(size, 1));
        if (block == nullptr) return 0;
        for (std::size_t at = 0; at < size; at += 4096) block[at] = 1;
        const double seconds = SecondsSince(start);
        std::free(const_cast<std::uint8_t*>(block));
        if (attempt == 0 || seconds < best) best = seconds;
    }
    return best;
}

// The first read of a case: its bitmap is checked with `check`, and its peak heap taken.
using BitmapCheck = std::function<std::string(const DibView&)>;

void FirstRead(PreparedCase& prepared, const BitmapCheck& check) {
    ResetHeapPeak();
    const std::size_t before = HeapLiveBytes();
    OurRead read = ReadWithModule(prepared.path);
    if (read.status != S_OK) {
        char text[96];
        std::snprintf(text, sizeof text, "the read fails (status 0x%08X)",
                      static_cast<unsigned>(read.status));
        prepared.error = text;
        return;
    }
    if (HeapCountingAvailable()) {
        prepared.peakBytes = static_cast<double>(HeapPeakBytes() - before);
    }
    prepared.blockBytes = static_cast<double>(GlobalSize(read.bitmap));
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(read.bitmap));
    std::string error;
    const DibView dib = ViewDib(block, GlobalSize(read.bitmap), error);
    if (error.empty()) error = check(dib);
    GlobalUnlock(read.bitmap);
    GlobalFree(read.bitmap);
    if (!error.empty()) {
        prepared.error = "output differs from the picture written: " + error;
        return;
    }
    prepared.freshBlockSeconds = FreshBlockSeconds(static_cast<std::size_t>(prepared.blockBytes));
}

PreparedCase Failed(std::string error) {
    PreparedCase prepared;
    prepared.error = std::move(error);
    return prepared;
}

// False, with the case's error set, when the file cannot be named.
bool SetPath(PreparedCase& prepared, const char* fileName) {
    if (Workspace().empty()) {
        prepared.error = "cannot create a temporary folder";
        return false;
    }
    prepared.path = Utf16FromAscii((Workspace() / fileName).string(), prepared.error);
    return prepared.error.empty();
}

std::filesystem::path NativePath(const char* fileName) {
    return Workspace() / fileName;
}

// The peer of plain reading: the pixel bytes of the file read in large pieces into a
// staging buffer and copied into a new image buffer.
Output ReadAndCopy(const std::filesystem::path& path, std::uint64_t offset, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    constexpr std::size_t piece = 1 << 20;
    auto image = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    auto staging = std::make_unique_for_overwrite<std::uint8_t[]>(piece);
    std::size_t done = 0;
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        while (done < size) {
            const ssize_t got = ::read(fd, staging.get(), std::min(piece, size - done));
            if (got <= 0) break;
            std::memcpy(image.get() + done, staging.get(), static_cast<std::size_t>(got));
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return done == size ? std::move(image) : nullptr;
}

std::function<Output()> Group4Peer(const G4Picture& picture) {
    return [&picture]() -> Output {
        std::size_t size = 0;
        return qztest::DecodeG4Tiff(picture.tiff, size);
    };
}

// --- the cases -------------------------------------------------------------------------

PreparedCase PrepareType24(G4PictureKind kind) {
    PreparedCase prepared;
    const G4Picture& picture = GetG4Picture(kind);
    if (!picture.error.empty()) return Failed(picture.error);
    const std::string name = std::string(G4PictureName(kind)) + ".type24.cot";
    if (!SetPath(prepared, name.c_str())) return prepared;
    if (!WriteType24File(NativePath(name.c_str()), picture.image, picture.group4, prepared.error)) {
        return prepared;
    }
    prepared.width = static_cast<std::uint32_t>(picture.image.Width());
    prepared.pixels = static_cast<std::uint64_t>(picture.image.Width()) *
                      static_cast<std::uint64_t>(picture.image.Height());
    prepared.peer = Group4Peer(picture);
    FirstRead(prepared, [&](const DibView& dib) { return CheckBilevel(dib, picture.image); });
    return prepared;
}

PreparedCase PrepareTiledGroup4(G4PictureKind kind, std::uint8_t orientation) {
    PreparedCase prepared;
    const G4Picture& picture = GetG4Picture(kind);
    if (!picture.error.empty()) return Failed(picture.error);
    const std::string name = std::string(G4PictureName(kind)) + ".type65.orientation" +
                             std::to_string(orientation) + ".cot";
    if (!SetPath(prepared, name.c_str())) return prepared;
    if (!WriteTiledGroup4File(NativePath(name.c_str()), picture.image, tileSize, orientation,
                              prepared.error)) {
        return prepared;
    }
    prepared.width = static_cast<std::uint32_t>(picture.image.Width());
    prepared.pixels = static_cast<std::uint64_t>(picture.image.Width()) *
                      static_cast<std::uint64_t>(picture.image.Height());
    prepared.peer = Group4Peer(picture);
    FirstRead(prepared, [&](const DibView& dib) {
        return orientation == 1 ? CheckBilevelTurnedClockwise(dib, picture.image)
                                : CheckBilevel(dib, picture.image);
    });
    return prepared;
}

constexpr std::uint32_t runLengthSide = 10000;

PreparedCase PrepareType2() {
    PreparedCase prepared;
    const char* name = "grey.type2.cot";
    if (!SetPath(prepared, name)) return prepared;
    if (!WriteType2File(NativePath(name), runLengthSide, runLengthSide, prepared.error)) {
        return prepared;
    }
    prepared.width = runLengthSide;
    prepared.pixels = std::uint64_t{runLengthSide} * runLengthSide;
    const std::filesystem::path path = NativePath(name);
    prepared.peer = [path] {
        return ReadAndCopy(path, 1024, std::size_t{runLengthSide} * runLengthSide);
    };
    FirstRead(prepared,
              [](const DibView& dib) { return CheckGrey(dib, runLengthSide, runLengthSide); });
    return prepared;
}

// The grey picture of the type 2 case in 256-pixel uncompressed tiles, against a plain read
// and copy of the file's tile data.
PreparedCase PrepareTiledGrey() {
    PreparedCase prepared;
    const char* name = "grey.type65.cot";
    if (!SetPath(prepared, name)) return prepared;
    if (!WriteTiledGreyFile(NativePath(name), runLengthSide, runLengthSide, tileSize,
                            prepared.error)) {
        return prepared;
    }
    const std::uint32_t tilesAcross = (runLengthSide + tileSize - 1) / tileSize;
    const std::uint32_t tileRows = tilesAcross;
    const std::uint64_t tileDataAt = 1024 + 128 + 12 * std::uint64_t{tilesAcross} * tileRows;
    const std::size_t tileBytes = std::size_t{runLengthSide} * tileRows * tileSize;
    prepared.width = runLengthSide;
    prepared.pixels = std::uint64_t{runLengthSide} * runLengthSide;
    const std::filesystem::path path = NativePath(name);
    prepared.peer = [path, offset = tileDataAt, size = tileBytes] {
        return ReadAndCopy(path, offset, size);
    };
    FirstRead(prepared,
              [](const DibView& dib) { return CheckGrey(dib, runLengthSide, runLengthSide); });
    return prepared;
}

PreparedCase PrepareType9() {
    PreparedCase prepared;
    const char* name = "drawing.type9.cot";
    if (!SetPath(prepared, name)) return prepared;
    const BilevelImage picture = MakeScannedDrawing(runLengthSide, runLengthSide, 9);
    if (!WriteType9File(NativePath(name), picture, prepared.error)) return prepared;
    prepared.width = runLengthSide;
    prepared.pixels = std::uint64_t{runLengthSide} * runLengthSide;
    prepared.limitSeconds = static_cast<double>(prepared.pixels) / runLengthGoalPixelsPerSecond;
    FirstRead(prepared, [&](const DibView& dib) { return CheckBlackWhite8(dib, picture); });
    return prepared;
}

PreparedCase PrepareType27() {
    PreparedCase prepared;
    const char* name = "colourmap.type27.cot";
    if (!SetPath(prepared, name)) return prepared;
    if (!WriteType27File(NativePath(name), runLengthSide, runLengthSide, prepared.error)) {
        return prepared;
    }
    prepared.width = runLengthSide;
    prepared.pixels = std::uint64_t{runLengthSide} * runLengthSide;
    prepared.limitSeconds =
        static_cast<double>(prepared.pixels) / colourRunLengthGoalPixelsPerSecond;
    FirstRead(prepared,
              [](const DibView& dib) { return CheckColour(dib, runLengthSide, runLengthSide); });
    return prepared;
}

// --- bounded work: hostile headers ------------------------------------------------------

// A header that claims far more than its file holds, read against a plain type 2 read of a
// bitmap of the same pixel bytes: what the read costs must follow the bitmap it hands back.
struct HostileHeader {
    const char* name;
    std::uint16_t dataTypeCode;
    std::uint32_t width;
    std::uint32_t lines;
    std::uint8_t orientation;
    Bytes data;                // behind the header: Group 4 bytes, or a tile directory
    std::uint32_t pixelBytes;  // of the bitmap handed back
};

Bytes HostileFileBytes(const HostileHeader& header) {
    qztest::IngrFileBuilder builder;
    builder.wordsToFollow = 0x00FE;
    builder.dataTypeCode = header.dataTypeCode;
    builder.pixelsPerLine = header.width;
    builder.numberOfLines = header.lines;
    builder.scanlineOrientation = header.orientation;
    builder.data = header.data;
    return builder.Build();
}

// A tile directory of blank Group 4 tiles: a grid of `entries` entries, all 0.
// The directory of 256-pixel blank Group 4 tiles with `entries` entries, all 0.
Bytes BlankTileDirectory(std::size_t entries) {
    Bytes directory(128 + 12 * entries, 0);
    directory[0] = 1;
    directory[2] = 7;
    directory[18] = 24;
    for (std::size_t i = 0; i < 4; ++i)
        directory[120 + i] = static_cast<std::uint8_t>(tileSize >> (8 * i));
    return directory;
}

std::size_t BlankTiles(std::uint32_t width, std::uint32_t lines) {
    return std::size_t{(width + tileSize - 1) / tileSize} * ((lines + tileSize - 1) / tileSize);
}

bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) error = "cannot write " + path.string();
    if (!written) error = "cannot write " + path.string();
    return error.empty();
}

PreparedCase PrepareHostile(const HostileHeader& header) {
    PreparedCase prepared;
    const std::string name = std::string("hostile.") + header.name + ".cot";
    if (!SetPath(prepared, name.c_str())) return prepared;
    if (!WriteBytes(NativePath(name.c_str()), HostileFileBytes(header), prepared.error))
        return prepared;
    // The peer: type 2 rows of 4096 bytes (or one shorter row) with their data in the file.
    const std::uint32_t peerWidth =
        header.pixelBytes >= 4096 ? 4096 : (header.pixelBytes + 3) / 4 * 4;
    const std::uint32_t peerLines =
        peerWidth == 0 ? 0 : (header.pixelBytes + peerWidth - 1) / peerWidth;
    const std::string peerName = name + ".type2-peer.cot";
    PreparedCase peerPath;
    if (!SetPath(peerPath, peerName.c_str())) return Failed(peerPath.error);
    if (!WriteType2File(NativePath(peerName.c_str()), peerWidth, peerLines, prepared.error))
        return prepared;
    prepared.timedPeer = [path = peerPath.path]() -> double {
        const Clock::time_point start = Clock::now();
        const OurRead read = ReadWithModule(path);
        const double seconds = SecondsSince(start);
        if (read.status != S_OK) return -1;
        GlobalFree(read.bitmap);
        return seconds;
    };
    prepared.width = header.width;
    prepared.pixels = std::uint64_t{header.width} * header.lines;
    prepared.bitmapBytes = std::max<double>(header.pixelBytes, 1);
    const std::uint32_t wantPixelBytes = header.pixelBytes;
    FirstRead(prepared, [wantPixelBytes](const DibView& dib) -> std::string {
        // Nothing the file does not hold is shown: every pixel is white.
        const auto rows = static_cast<std::uint32_t>(dib.height);
        if (std::uint64_t{dib.rowStride} * rows != wantPixelBytes) return "not the bitmap expected";
        for (std::uint32_t row = 0; row < rows && dib.rowStride != 0; ++row) {
            const std::uint8_t* bytes = dib.pixels + static_cast<std::size_t>(row) * dib.rowStride;
            if (std::any_of(bytes, bytes + dib.rowStride, [](std::uint8_t b) { return b != 0; }))
                return "a pixel that is not white";
        }
        return {};
    });
    return prepared;
}

// --- timing ----------------------------------------------------------------------------

void TimeCase(benchmark::State& state, const PreparedCase& prepared) {
    if (!prepared.error.empty()) {
        state.SkipWithError(prepared.error.c_str());
        return;
    }
    const TimedRun ours = [&prepared]() -> double {
        const Clock::time_point start = Clock::now();
        const OurRead read = ReadWithModule(prepared.path);
        const double seconds = SecondsSince(start);
        if (read.status != S_OK) return -1;
        GlobalFree(read.bitmap);
        return seconds;
    };
    TimedRun peer;
    if (prepared.timedPeer) {
        peer = prepared.timedPeer;
    } else if (prepared.peer) {
        peer = [&prepared]() -> double {
            const Clock::time_point start = Clock::now();
            Output output = prepared.peer();
            const double seconds = SecondsSince(start);
            return output != nullptr ? seconds : -1;  // freed untimed
        };
    }
    const std::optional<AlternatedTimes> times = TimeAlternately(
        state, ours, peer, prepared.limitSeconds, "the read fails", "the peer fails");
    if (!times) return;
    SetPairCounters(state, *times, static_cast<double>(prepared.pixels), prepared.width,
                    prepared.blockBytes, prepared.peakBytes);
    const auto n = static_cast<double>(times->iterations);
    state.counters["fresh_ms"] = prepared.freshBlockSeconds * 1e3;
    if (prepared.bitmapBytes > 0) {
        state.counters["ns/B"] = times->ourSeconds / n / prepared.bitmapBytes * 1e9;
        state.counters["other_ns/B"] = times->otherSeconds / n / prepared.bitmapBytes * 1e9;
    }
}

void AddCase(const std::string& name, CaseGoal goal, std::function<PreparedCase()> prepare) {
    RegisterGoal(name, std::move(goal));
    // Made on the first run of the case only; the library runs a case several times.
    auto prepared = std::make_shared<std::optional<PreparedCase>>();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [prepared, prepare](benchmark::State& state) {
                                     if (!*prepared) *prepared = prepare();
                                     TimeCase(state, **prepared);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// A tiled case twice: read on the calling thread alone (INGR_THREADS=1) and on as many
// threads as the machine offers, each against the same single-threaded peer. Each is
// prepared (and its first read checked and its peak heap taken) with its own setting.
void AddTiledCase(const std::string& name, const CaseGoal& goal,
                  std::function<PreparedCase()> prepare) {
    for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
        auto prepared = std::make_shared<std::optional<PreparedCase>>();
        const std::string timedName = name + (threads != nullptr ? "/threads:1" : "/threads:all");
        RegisterGoal(timedName, goal);
        benchmark::RegisterBenchmark(timedName.c_str(),
                                     [prepared, prepare, threads](benchmark::State& state) {
                                         const ThreadsVariable setting(threads);
                                         if (!*prepared) *prepared = prepare();
                                         TimeCase(state, **prepared);
                                         // The most threads the read may use: each holds
                                         // a tile's working memory.
                                         const unsigned cores = std::thread::hardware_concurrency();
                                         state.counters["threads"] =
                                             threads != nullptr ? 1 : std::clamp(cores, 1u, 16u);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

void RegisterBoundedWorkCases() {
    const std::vector<HostileHeader> headers = {
        {"type24-2^27x1-no-data", 24, 1u << 27, 1, 0, {}, 1u << 24},
        {"type24-1x2^22-no-data", 24, 1, 1u << 22, 0, {}, 1u << 24},
        {"type24-16384x16384-one-byte", 24, 16384, 16384, 0, {0x09}, 16384u * 16384 / 8},
        {"type65-2^31-1x0-turned", 65, 0x7FFFFFFF, 0, 1, BlankTileDirectory(0), 0},
        {"type65-11584x11584-blank-turned", 65, 11584, 11584, 2,
         BlankTileDirectory(BlankTiles(11584, 11584)), 11584u * 1448},
        {"type65-131072x1024-blank-turned", 65, 131072, 1024, 2,
         BlankTileDirectory(BlankTiles(131072, 1024)), 131072u * 128},
        {"type65-1024x131072-blank-turned", 65, 1024, 131072, 2,
         BlankTileDirectory(BlankTiles(1024, 131072)), 1024u * 16384},
    };
    for (const HostileHeader& header : headers) {
        // A turned picture holds its bitmap twice for a moment.
        const double blocks = header.orientation != 0 ? 2 : 1;
        AddCase(std::string("Bounded/") + header.name, {"type 2 read, same bytes", 3.0, blocks},
                [header] { return PrepareHostile(header); });
    }
}

void RegisterCases() {
    const std::string libtiff = "libtiff strip decode";
    for (G4PictureKind kind : {G4PictureKind::scannedDrawing, G4PictureKind::textPage,
                               G4PictureKind::scannedDrawing400dpi}) {
        const std::string picture = G4PictureName(kind);
        AddCase("Type24/" + picture, {libtiff, 0.65, 1}, [kind] { return PrepareType24(kind); });
        if (kind == G4PictureKind::scannedDrawing400dpi) continue;  // the whole-image decode only
        AddTiledCase("Type65G4/" + picture, {libtiff, 1.2, 1},
                     [kind] { return PrepareTiledGroup4(kind, 0); });
    }
    // Turned a quarter turn on reading; no time goal of its own, and two blocks at once.
    AddTiledCase("Type65G4Turned/TextPage600dpi", {libtiff, 0, 2},
                 [] { return PrepareTiledGroup4(G4PictureKind::textPage, 1); });
    AddCase("Type2/Grey10000", {"read + copy", 3.0, 1}, PrepareType2);
    AddTiledCase("Type65Grey/Grey10000", {"read + copy", 3.0, 1}, PrepareTiledGrey);
    AddCase("Type9/Drawing10000", {"500 Mpx/s", 1.0, 1}, PrepareType9);
    AddCase("Type27/ColourMap10000", {"1000 Mpx/s", 1.0, 1}, PrepareType27);
}

}  // namespace

}  // namespace qzbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qzbench::RegisterCases();
    qzbench::RegisterRotationCases();
    qzbench::RegisterBoundedWorkCases();
    qzbench::RegisterLibraryCases();
    qzbench::RegisterJpegCases();
    qzbench::RegisterConverterCases();
    qzbench::RegisterBatchCases();
    qzbench::RegisterWriteCases();
    qzbench::GoalSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
