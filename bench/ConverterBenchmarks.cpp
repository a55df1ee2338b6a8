// ingr-convert turning a large Group 4 scan (a 60000 x 40000 drawing, type 24, first line
// at the top) into a Group 4 TIFF, timed against libtiff's own tool converting the same
// picture from a Group 4 TIFF (one strip, FillOrder 1) to a Group 4 TIFF with the strips
// the converter writes, in the same run. Both run as child processes; the converter's peak
// resident memory (GNU time's maximum resident set size, from wait4) is its memory figure. The
// input files are made once in the workspace, and the converter's first output is checked pixel for
// pixel against the picture before the picture is let go.
#include "ConverterBenchmarks.h"

#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchInputs.h"
#include "ChildRun.h"
#include "IngrBenchFiles.h"
#include "PairTiming.h"
#include "TestPictures.h"

namespace qzbench {

namespace {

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

TimedPair PrepareConversion() {
    TimedPair pair;
#if !defined(QZ_BENCH_CONVERTER)
    pair.error = "this build has no ingr-convert";
    return pair;
#define QZ_BENCH_CONVERTER ""
#endif
    if (Workspace().empty()) {
        pair.error = "cannot create a temporary folder";
        return pair;
    }
    const std::filesystem::path scan = Workspace() / "scan60000x40000.type24.cot";
    const std::filesystem::path scanTiff = Workspace() / "scan60000x40000.g4.tif";
    const std::filesystem::path converted = Workspace() / "scan60000x40000.converted.tif";
    const std::filesystem::path copied = Workspace() / "scan60000x40000.tiffcp.tif";
    std::uint32_t rowsPerStrip = 0;
    {
        // The picture lives only while its files are made and the first output is checked.
        const auto image =
            std::make_unique<BilevelImage>(MakeScannedDrawing(scanWidth, scanHeight, 60));
        Bytes group4 = EncodeGroup4(*image, pair.error);
        if (group4.empty()) return pair;
        if (!WriteType24File(scan, *image, group4, pair.error, 4)) return pair;
        const Bytes tiff = WrapGroup4InTiff(group4, scanWidth, scanHeight, pair.error, false);
        if (tiff.empty() || !WriteAll(scanTiff, tiff, pair.error)) return pair;
        group4 = Bytes{};
        const ChildRun first =
            RunChild({QZ_BENCH_CONVERTER, "--force", scan.string(), converted.string()});
        if (first.seconds < 0) {
            pair.error = "ingr-convert fails on the scan";
            return pair;
        }
        pair.peakBytes = first.peakResidentMiB * 1048576.0;
        pair.error = CompareTiff(converted, *image, rowsPerStrip);
        if (!pair.error.empty()) return pair;
    }
    const std::vector<std::string> peer = {
        "tiffcp",          "-c",           "g4", "-r", std::to_string(rowsPerStrip),
        scanTiff.string(), copied.string()};
    if (RunChild(peer).seconds < 0) {
        pair.error = "tiffcp fails on the scan's TIFF (apt-get install libtiff-tools time)";
        return pair;
    }
    pair.width = scanWidth;
    pair.pixels = std::uint64_t{scanWidth} * scanHeight;
    pair.ours = [scan, converted] {
        return RunChild({QZ_BENCH_CONVERTER, "--force", scan.string(), converted.string()}).seconds;
    };
    pair.other = [peer] { return RunChild(peer).seconds; };
    return pair;
}

}  // namespace

void RegisterConverterCases() {
    const std::string name = "Convert/Type24ToTiffG4/Scan60000x40000";
    RegisterPeakGoal(name, peakGoalMiB);
    AddTimedPair(name, {"tiffcp G4 to G4", 1.2, 0}, PrepareConversion);
}

}  // namespace qzbench
