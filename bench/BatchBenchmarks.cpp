// ingr-convert over a folder of 2000 small files of mixed data types, as an archive of
// scanned sheets holds them: Group 4 drawings (type 24), grey pictures (type 2), run-length
// drawings (type 9), colour maps (type 27) and tiled Group 4 text pages (type 65), 300 to
// 900 pixels a side. Each case runs the converter as a child process over all of them:
//   --info, against the converter's start on one file plus 0.2 ms per file, which bounds
//     what opening a file, reading its header and closing it may cost;
//   --check (every file decoded) and a conversion of every file to TIFF, on one thread
//     (-j 1, against --info over the same files) and on every core (-j N, against -j 1).
// Files per second are the file count over our time.
#include "BatchBenchmarks.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BenchInputs.h"
#include "ChildRun.h"
#include "IngrBenchFiles.h"
#include "PairTiming.h"
#include "TestPictures.h"

namespace qzbench {

namespace {

constexpr std::size_t batchFiles = 2000;
constexpr double perFileGoalSeconds = 0.2e-3;

struct BatchFolder {
    std::string error;
    std::vector<std::string> paths;
    std::uint64_t pixels = 0;
};

bool WriteBatchFile(const std::filesystem::path& path, std::size_t index, std::uint32_t width,
                    std::uint32_t height, std::string& error) {
    const auto seed = static_cast<std::uint64_t>(index) + 100;
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    switch (index % 5) {
        case 0: {
            const BilevelImage image = MakeScannedDrawing(w, h, seed);
            const Bytes group4 = EncodeGroup4(image, error);
            return !group4.empty() && WriteType24File(path, image, group4, error);
        }
        case 1:
            return WriteType2File(path, width, height, error);
        case 2:
            return WriteType9File(path, MakeScannedDrawing(w, h, seed), error);
        case 3:
            return WriteType27File(path, width, height, error);
        default:
            return WriteTiledGroup4File(path, MakeTextPage(w, h, seed), 256, 0, error);
    }
}

const BatchFolder& GetBatchFolder() {
    static const BatchFolder folder = [] {
        BatchFolder made;
        const std::filesystem::path inputs = Workspace() / "batch";
        std::error_code ignored;
        if (Workspace().empty() || !std::filesystem::create_directories(inputs, ignored)) {
            made.error = "cannot create the batch folder";
            return made;
        }
        static const char* const extensions[] = {".cot", ".cot", ".cit", ".rgb", ".cot"};
        for (std::size_t i = 0; i < batchFiles; ++i) {
            // Sizes vary from file to file, as scans of different sheets do.
            const auto width = static_cast<std::uint32_t>(300 + (i * 37) % 600);
            const auto height = static_cast<std::uint32_t>(300 + (i * 53) % 600);
            const std::filesystem::path path =
                inputs / ("sheet" + std::to_string(i) + extensions[i % 5]);
            if (!WriteBatchFile(path, i, width, height, made.error)) return made;
            made.paths.push_back(path.string());
            made.pixels += std::uint64_t{width} * height;
        }
        return made;
    }();
    return folder;
}

std::string Converter() {
#if defined(QZ_BENCH_CONVERTER)
    return QZ_BENCH_CONVERTER;
#else
    return {};
#endif
}

std::string AllCores() {
    return std::to_string(std::max(1u, std::thread::hardware_concurrency()));
}

// The converter with `options` before the batch's files.
std::vector<std::string> OverBatch(const BatchFolder& folder,
                                   const std::vector<std::string>& options) {
    std::vector<std::string> program = {Converter()};
    program.insert(program.end(), options.begin(), options.end());
    program.push_back("--");
    program.insert(program.end(), folder.paths.begin(), folder.paths.end());
    return program;
}

TimedRun Timed(std::vector<std::string> program) {
    return [program] { return RunChild(program).seconds; };
}

// A pair over the batch: `ours` checked once (exit status 0: every file read, clean or
// converted) before it is timed.
TimedPair BatchPair(std::vector<std::string> ours, std::vector<std::string> other) {
    TimedPair pair;
    if (Converter().empty()) {
        pair.error = "this build has no ingr-convert";
        return pair;
    }
    const BatchFolder& folder = GetBatchFolder();
    if (!folder.error.empty()) {
        pair.error = folder.error;
        return pair;
    }
    const ChildRun first = RunChild(ours);
    if (first.seconds < 0) {
        pair.error = "ingr-convert fails on the batch";
        return pair;
    }
    pair.peakBytes = first.peakResidentMiB * 1048576.0;
    pair.pixels = folder.pixels;
    pair.ours = Timed(std::move(ours));
    if (!other.empty()) pair.other = Timed(std::move(other));
    return pair;
}

TimedPair PrepareInfo() {
    const BatchFolder& folder = GetBatchFolder();
    TimedPair pair = BatchPair(OverBatch(folder, {"--info"}), {});
    if (!pair.error.empty()) return pair;
    // The converter's start, the best of three runs over one file.
    double start = -1;
    for (int run = 0; run < 3; ++run) {
        const double seconds = RunChild({Converter(), "--info", folder.paths.front()}).seconds;
        if (seconds >= 0 && (start < 0 || seconds < start)) start = seconds;
    }
    if (start < 0) pair.error = "ingr-convert fails on one file";
    pair.limitSeconds = start + perFileGoalSeconds * static_cast<double>(batchFiles);
    return pair;
}

std::vector<std::string> Check(const std::string& jobs) {
    return OverBatch(GetBatchFolder(), {"--check", "-j", jobs});
}

std::vector<std::string> ConvertToTiff(const std::string& jobs) {
    const std::string outputs = (Workspace() / ("batch-tiff-j" + jobs)).string();
    return OverBatch(GetBatchFolder(), {"--force", "--format", "tiff", "-j", jobs, "-o", outputs});
}

}  // namespace

void RegisterBatchCases() {
    // The peak resident memory of the converter's process, of its first run.
    for (const char* name :
         {"Batch/Info2000Files", "Batch/Check2000Files/jobs:1", "Batch/Check2000Files/jobs:all",
          "Batch/TiffOf2000Files/jobs:1", "Batch/TiffOf2000Files/jobs:all"}) {
        RegisterPeakGoal(name, 64);
    }
    AddTimedPair("Batch/Info2000Files", {"one start + 0.2 ms/file", 1.0, 0}, PrepareInfo);
    AddTimedPair("Batch/Check2000Files/jobs:1", {"--info, same files", 0, 0},
                 [] { return BatchPair(Check("1"), OverBatch(GetBatchFolder(), {"--info"})); });
    AddTimedPair("Batch/Check2000Files/jobs:all", {"--check -j 1", 0, 0},
                 [] { return BatchPair(Check(AllCores()), Check("1")); });
    AddTimedPair("Batch/TiffOf2000Files/jobs:1", {"--check -j 1", 0, 0},
                 [] { return BatchPair(ConvertToTiff("1"), Check("1")); });
    AddTimedPair("Batch/TiffOf2000Files/jobs:all", {"conversion -j 1", 0, 0},
                 [] { return BatchPair(ConvertToTiff(AllCores()), ConvertToTiff("1")); });
}

}  // namespace qzbench
