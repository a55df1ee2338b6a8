// ingr-convert turning Group 4 pictures (type 24, first line at the top) into Group 4 TIFFs,
// their strips coded on one thread and on every core, timed against libtiff's own tool
// converting the same picture from a Group 4 TIFF (one strip, FillOrder 1) to a Group 4 TIFF
// with the strips the converter writes, in the same run: the 14000 x 10000 A0 drawing of the
// Group 4 read cases, and a 60000 x 40000 scan for the memory figure. Both run as child
// processes; the converter's peak resident memory (GNU time's maximum resident set size,
// from wait4) is its memory figure. The input files are made once in the workspace, the
// converter's first output is checked pixel for pixel against the picture before the
// picture is let go, and each case's first output must be that output byte for byte.
#include "ConverterBenchmarks.h"

#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchInputs.h"
#include "ChildRun.h"
#include "IngrFileBuilder.h"
#include "IngrBenchFiles.h"
#include "PairTiming.h"
#include "TestPictures.h"

// A build without ingr-convert skips every case here.
#if !defined(QZ_BENCH_CONVERTER)
#define QZ_BENCH_CONVERTER ""
#endif

namespace qzbench {

namespace {

constexpr bool converterBuilt = sizeof(QZ_BENCH_CONVERTER) > 1;
constexpr const char* noConverter = "this build has no ingr-convert";

constexpr std::int32_t scanWidth = 60000;
constexpr std::int32_t scanHeight = 40000;
constexpr double peakGoalMiB = 64;

// Empty when the TIFF at `path` holds exactly `image` (WhiteIsZero, 1 for black).
std::string CompareTiff(const std::filesystem::path& path, const BilevelImage& image,
                        std::uint32_t& rowsPerStrip) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return "libtiff cannot open the converter's output";
    std::uint32_t width = 0, height = 0;
    std::uint16_t photometric = 0;
    rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    std::string error;
    if (width != static_cast<std::uint32_t>(image.Width()) ||
        height != static_cast<std::uint32_t>(image.Height()) ||
        photometric != PHOTOMETRIC_MINISWHITE || rowsPerStrip == 0) {
        error = "the converter's output is not a WhiteIsZero picture of the scan's size";
    }
    const std::size_t stride = image.Stride();
    const tmsize_t stripSize = TIFFStripSize(tiff);
    std::vector<std::uint8_t> strip(stripSize > 0 ? static_cast<std::size_t>(stripSize) : 0);
    for (std::uint32_t top = 0; error.empty() && top < height; top += rowsPerStrip) {
        const std::uint32_t rows = std::min(rowsPerStrip, height - top);
        const tmsize_t got =
            TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), strip.data(),
                                 static_cast<tmsize_t>(strip.size()));
        if (got != static_cast<tmsize_t>(rows * stride) ||
            std::memcmp(strip.data(), image.Row(static_cast<std::int32_t>(top)), rows * stride) !=
                0) {
            error =
                "the converter's output differs from the scan in rows from " + std::to_string(top);
        }
    }
    TIFFClose(tiff);
    return error;
}

bool WriteAll(const std::filesystem::path& path, const Bytes& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string();
    return ok;
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::FILE* first = std::fopen(a.c_str(), "rb");
    std::FILE* second = std::fopen(b.c_str(), "rb");
    bool same = first != nullptr && second != nullptr;
    std::vector<char> x(1 << 20), y(1 << 20);
    while (same) {
        const std::size_t got = std::fread(x.data(), 1, x.size(), first);
        same = std::fread(y.data(), 1, y.size(), second) == got &&
               std::memcmp(x.data(), y.data(), got) == 0;
        if (got == 0) break;
    }
    if (first != nullptr) std::fclose(first);
    if (second != nullptr) std::fclose(second);
    return same;
}

// A Group 4 picture as a type 24 file (first line at the top) and as the peer's one-strip
// Group 4 TIFF, and the converter's first output, checked pixel for pixel against the
// picture: made by the first case that needs them. `name` names the files.
struct G4ConversionFiles {
    std::string error;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::filesystem::path input;
    std::filesystem::path peerTiff;
    std::filesystem::path checked;
    std::uint32_t rowsPerStrip = 0;
};

G4ConversionFiles MakeG4ConversionFiles(const std::string& name, const BilevelImage& image,
                                        const Bytes& group4) {
    G4ConversionFiles files;
    files.name = name;
    files.width = image.Width();
    files.height = image.Height();
    files.input = Workspace() / (name + ".type24.cot");
    files.peerTiff = Workspace() / (name + ".g4.tif");
    files.checked = Workspace() / (name + ".checked.tif");
    if (!WriteType24File(files.input, image, group4, files.error, 4)) return files;
    const Bytes tiff = WrapGroup4InTiff(group4, image.Width(), image.Height(), files.error, false);
    if (tiff.empty() || !WriteAll(files.peerTiff, tiff, files.error)) return files;
    if (RunChild({QZ_BENCH_CONVERTER, "--force", files.input.string(), files.checked.string()})
            .seconds < 0) {
        files.error = "ingr-convert fails on " + files.input.filename().string();
        return files;
    }
    files.error = CompareTiff(files.checked, image, files.rowsPerStrip);
    return files;
}

// The 60000 x 40000 scan: the picture lives only while its files are made and the first
// output is checked.
const G4ConversionFiles& GetScanFiles() {
    static const G4ConversionFiles files = [] {
        G4ConversionFiles failed;
        if (Workspace().empty()) {
            failed.error = "cannot create a temporary folder";
            return failed;
        }
        const auto image =
            std::make_unique<BilevelImage>(MakeScannedDrawing(scanWidth, scanHeight, 60));
        const Bytes group4 = EncodeGroup4(*image, failed.error);
        if (group4.empty()) return failed;
        return MakeG4ConversionFiles("scan60000x40000", *image, group4);
    }();
    return files;
}

// The 14000 x 10000 A0 drawing that the Group 4 read cases decode.
const G4ConversionFiles& GetDrawingFiles() {
    static const G4ConversionFiles files = [] {
        G4ConversionFiles failed;
        const G4Picture& picture = GetG4Picture(G4PictureKind::scannedDrawing);
        failed.error = Workspace().empty() ? "cannot create a temporary folder" : picture.error;
        if (!failed.error.empty()) return failed;
        return MakeG4ConversionFiles("drawing14000x10000", picture.image, picture.group4);
    }();
    return files;
}

// `tag` names the case's output. Its first output must be the checked one, byte for byte.
TimedPair PrepareConversion(const G4ConversionFiles& (*getFiles)(), const std::string& tag) {
    TimedPair pair;
    if (!converterBuilt) {
        pair.error = noConverter;
        return pair;
    }
    const G4ConversionFiles& files = getFiles();
    if (!files.error.empty()) {
        pair.error = files.error;
        return pair;
    }
    const std::filesystem::path converted = Workspace() / (files.name + "." + tag + ".tif");
    const std::filesystem::path copied = Workspace() / (files.name + ".tiffcp.tif");
    const std::vector<std::string> ours = {QZ_BENCH_CONVERTER, "--force", files.input.string(),
                                           converted.string()};
    const ChildRun first = RunChild(ours);
    if (first.seconds < 0) {
        pair.error = "ingr-convert fails on " + files.input.filename().string();
        return pair;
    }
    pair.peakBytes = first.peakResidentMiB * 1048576.0;
    if (!SameBytes(converted, files.checked)) {
        pair.error = "the converter's output differs from its checked first output";
        return pair;
    }
    const std::vector<std::string> peer = {
        "tiffcp",         "-c", "g4", "-r", std::to_string(files.rowsPerStrip),
        files.peerTiff.string(), copied.string()};
    if (RunChild(peer).seconds < 0) {
        pair.error = "tiffcp fails on " + files.peerTiff.filename().string() +
                     " (apt-get install libtiff-tools time)";
        return pair;
    }
    pair.width = static_cast<std::uint32_t>(files.width);
    pair.pixels = std::uint64_t(static_cast<std::uint32_t>(files.width)) *
                  static_cast<std::uint32_t>(files.height);
    pair.ours = [ours] { return RunChild(ours).seconds; };
    pair.other = [peer] { return RunChild(peer).seconds; };
    return pair;
}

// --- turned and unknown orientations: streamed within bounded memory ----------------------

// A 40000 x 30000 Group 4 drawing stored with a turned orientation (1: the lines are columns)
// or an unknown one (255), converted to TIFF, PNG and BMP, and a 16384 x 16384 grey picture
// (type 2) stored turned (orientation 0) to PNG and BMP, against the same file stored top
// first (orientation 4) converted to the same format; and a 24 KB type 2 file whose header
// claims 65665 x 65637 with orientation 1, against the same header with orientation 4. The
// converter's peak resident memory is the memory figure.
constexpr std::int32_t turnedWidth = 40000;
constexpr std::int32_t turnedHeight = 30000;

struct OrientationFiles {
    std::string error;
    std::filesystem::path drawing[3];  // orientations 4, 1, 255
    std::filesystem::path header[2];   // orientations 4, 1
    std::filesystem::path grey[2];     // orientations 4, 0
};

// The 16384 x 16384 grey picture of the type 2 cases, 256 MiB, with its orientation set.
constexpr std::uint32_t greySide = 16384;

bool WriteOrientedGrey(const std::filesystem::path& path, std::uint8_t orientation,
                       std::string& error) {
    if (!WriteType2File(path, greySide, greySide, error)) return false;
    constexpr long orientationOffset = 194;  // of the header's scan-line orientation byte
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    bool ok = file != nullptr && std::fseek(file, orientationOffset, SEEK_SET) == 0 &&
              std::fputc(orientation, file) != EOF;
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string();
    return ok;
}

bool WriteHugeHeader(const std::filesystem::path& path, std::uint8_t orientation,
                     std::string& error) {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = 65665;
    builder.numberOfLines = 65637;
    builder.scanlineOrientation = orientation;
    builder.data.assign(23 * 1024, 0x80);
    return WriteAll(path, builder.Build(), error);
}

OrientationFiles MakeOrientationFiles() {
    OrientationFiles files;
    if (Workspace().empty()) {
        files.error = "cannot create a temporary folder";
        return files;
    }
    const std::uint8_t orientations[3] = {4, 1, 255};
    {
        const auto image =
            std::make_unique<BilevelImage>(MakeScannedDrawing(turnedWidth, turnedHeight, 40));
        const Bytes group4 = EncodeGroup4(*image, files.error);
        if (group4.empty()) return files;
        for (int i = 0; i < 3; ++i) {
            files.drawing[i] = Workspace() / ("drawing40000x30000.orientation" +
                                              std::to_string(orientations[i]) + ".cot");
            if (!WriteType24File(files.drawing[i], *image, group4, files.error, orientations[i]))
                return files;
        }
    }
    for (int i = 0; i < 2; ++i) {
        files.header[i] = Workspace() / ("header65665x65637.orientation" +
                                         std::to_string(orientations[i]) + ".cot");
        if (!WriteHugeHeader(files.header[i], orientations[i], files.error)) return files;
    }
    const std::uint8_t greyOrientations[2] = {4, 0};
    for (int i = 0; i < 2; ++i) {
        files.grey[i] = Workspace() / ("grey16384x16384.orientation" +
                                       std::to_string(greyOrientations[i]) + ".cot");
        if (!WriteOrientedGrey(files.grey[i], greyOrientations[i], files.error)) return files;
    }
    return files;
}

const OrientationFiles& GetOrientationFiles() {
    static const OrientationFiles files = MakeOrientationFiles();
    return files;
}

// `input` converted to `extension` against `upright` converted to the same.
// `damaged`: the inputs hold less than their header claims, which the converter converts
// (the rest white) and reports with exit status 1.
TimedPair PrepareOrientationCase(const std::filesystem::path& input,
                                 const std::filesystem::path& upright,
                                 const std::string& extension, bool damaged = false) {
    TimedPair pair;
    if (!converterBuilt) {
        pair.error = noConverter;
        return pair;
    }
    const OrientationFiles& files = GetOrientationFiles();
    if (!files.error.empty()) {
        pair.error = files.error;
        return pair;
    }
    const auto command = [&extension](const std::filesystem::path& from) {
        return std::vector<std::string>{QZ_BENCH_CONVERTER, "--force", from.string(),
                                        from.string() + ".out" + extension};
    };
    const ChildRun first = RunChild(command(input), damaged);
    if (first.seconds < 0 || !std::filesystem::exists(command(input).back())) {
        pair.error = "ingr-convert fails on " + input.filename().string();
        return pair;
    }
    pair.peakBytes = first.peakResidentMiB * 1048576.0;
    pair.ours = [run = command(input), damaged] { return RunChild(run, damaged).seconds; };
    pair.other = [run = command(upright), damaged] { return RunChild(run, damaged).seconds; };
    return pair;
}

}  // namespace

void RegisterConverterCases() {
    // The converter codes its strips on one thread (INGR_THREADS=1) and on every core;
    // tiffcp codes on one either way. The drawing carries the time goals; the scan, larger
    // than any drawing, shows the memory held whatever the size (its times for the record).
    const struct {
        const char* name;
        const G4ConversionFiles& (*files)();
        double peakGoalMiB;
        double timeGoal[2];  // threads:1, threads:all; 0: none
    } conversions[] = {
        {"Convert/Type24ToTiffG4/Drawing14000x10000", GetDrawingFiles, peakGoalMiB, {1.0, 0.3}},
        {"Convert/Type24ToTiffG4/Scan60000x40000", GetScanFiles, peakGoalMiB, {0, 0}},
    };
    for (const auto& c : conversions) {
        for (int all = 0; all < 2; ++all) {
            const std::string name = std::string(c.name) + (all != 0 ? "/threads:all" : "/threads:1");
            RegisterPeakGoal(name, c.peakGoalMiB);
            const auto files = c.files;
            const std::string tag = all != 0 ? "threadsall" : "threads1";
            AddTimedPair(
                name, {"tiffcp G4 to G4", c.timeGoal[all], 0},
                [files, tag] { return PrepareConversion(files, tag); },
                all != 0 ? nullptr : "1");
        }
    }

    // Turned and unknown orientations: peak memory under 64 MiB; the time is reported against
    // the same picture stored top first.
    enum class Input { drawing1, drawing255, header1, grey0 };
    const struct {
        const char* name;
        Input input;
        const char* extension;
    } oriented[] = {
        {"Convert/Orientation1/Drawing40000x30000/tiff", Input::drawing1, ".tif"},
        {"Convert/Orientation1/Drawing40000x30000/png", Input::drawing1, ".png"},
        {"Convert/Orientation1/Drawing40000x30000/bmp", Input::drawing1, ".bmp"},
        {"Convert/Orientation255/Drawing40000x30000/tiff", Input::drawing255, ".tif"},
        {"Convert/Orientation1/Type2Header65665x65637/tiff", Input::header1, ".tif"},
        {"Convert/Orientation0/Grey16384x16384/png", Input::grey0, ".png"},
        {"Convert/Orientation0/Grey16384x16384/bmp", Input::grey0, ".bmp"},
    };
    for (const auto& c : oriented) {
        RegisterPeakGoal(c.name, peakGoalMiB);
        const Input input = c.input;
        const std::string extension = c.extension;
        AddTimedPair(c.name, {"same, orientation 4", 0, 0}, [input, extension] {
            const OrientationFiles& files = GetOrientationFiles();
            switch (input) {
                case Input::drawing1:
                    return PrepareOrientationCase(files.drawing[1], files.drawing[0], extension);
                case Input::drawing255:
                    return PrepareOrientationCase(files.drawing[2], files.drawing[0], extension);
                case Input::header1:
                    return PrepareOrientationCase(files.header[1], files.header[0], extension,
                                                  true);
                case Input::grey0:
                    break;
            }
            return PrepareOrientationCase(files.grey[1], files.grey[0], extension);
        });
    }
}

}  // namespace qzbench
