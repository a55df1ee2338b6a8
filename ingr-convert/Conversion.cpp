#include "Conversion.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "BlockSource.h"
#include "DibImage.h"
#include "FormatWriters.h"
#include "ModuleRead.h"
#include "OutputFile.h"
#include "PathText.h"
#include "Report.h"
#include "UnfinishedFiles.h"

namespace ingrconvert {

std::vector<ConversionTask> PlanConversions(const Options& options, OutputFormat format) {
    std::vector<ConversionTask> tasks;
    std::map<std::filesystem::path, std::string> claimed;  // output -> the input writing it
    for (const std::string& input : options.inputs) {
        ConversionTask task;
        task.input = input;
        if (options.outputFile) {
            task.output = PathFromUtf8(*options.outputFile);
        } else {
            std::filesystem::path name = PathFromUtf8(input).filename();
            name.replace_extension(FormatExtension(format));
            const std::filesystem::path folder = options.outputFolder
                                                     ? PathFromUtf8(*options.outputFolder)
                                                     : PathFromUtf8(input).parent_path();
            task.output = folder / name;
            if (options.outputFolder) task.folderToMake = folder;
        }
        std::error_code ignored;
        const std::filesystem::path key =
            std::filesystem::absolute(task.output, ignored).lexically_normal();
        const auto [place, isNew] = claimed.emplace(key, input);
        if (!isNew) {
            task.plannedError = "its output " + PathToUtf8(task.output) + " is also that of " +
                                place->second +
                                "; give the inputs different names or convert "
                                "them into different folders";
        }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

bool MakeOutputFolder(const ConversionTask& task, std::string& error) {
    if (task.folderToMake.empty()) return true;
    // Made under the lock of the unfinished files, so that parallel conversions make it once
    // and an interruption finds each folder the run made recorded.
    const std::unique_lock<std::mutex> hold = UnfinishedFiles::Hold();
    std::error_code status;
    if (std::filesystem::is_directory(task.folderToMake, status)) return true;
    // The folders that are missing, from the outermost in.
    std::vector<std::filesystem::path> missing;
    std::filesystem::path innermost = task.folderToMake.lexically_normal();
    if (!innermost.has_filename()) innermost = innermost.parent_path();  // "out/"
    for (std::filesystem::path folder = innermost;
         !folder.empty() && !std::filesystem::exists(folder, status);
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    std::reverse(missing.begin(), missing.end());
    std::filesystem::create_directories(task.folderToMake, status);
    if (status) {
        error = "cannot make the output folder " + PathToUtf8(task.folderToMake) + ": " +
                status.message();
        return false;
    }
    for (const std::filesystem::path& folder : missing) UnfinishedFiles::AddFolder(folder);
    return true;
}

bool WriteModuleImage(OutputFormat format, std::span<const std::uint8_t> block,
                      const DibImage& image, std::int32_t xResolution, std::int32_t yResolution,
                      OutputSink& sink, std::string& error) {
    BlockSource source(block, image);
    OutputSettings settings;
    settings.resolution =
        Resolution{static_cast<double>(xResolution), static_cast<double>(yResolution)};
    // The picture is in memory whole: a Group 4 TIFF in one strip, as fax readers expect.
    settings.tiffStrips = TiffStrips::group4Whole;
    // The module's depths (1, 8 and 24 bits) are unsigned, which is TIFF's default.
    settings.tiffSampleFormat = false;
    return WritePicture(format, source, settings, sink, error);
}

std::string ConvertFile(const ModuleEntryPoints& module, const ConversionTask& task,
                        OutputFormat format, bool replaceExisting) {
    if (!task.plannedError.empty()) return task.plannedError;
    const std::filesystem::path input = PathFromUtf8(task.input);
    // Checked before the read, so that a file that would be refused costs no decoding; the
    // rename at the end replaces only what this check let through.
    if (std::string problem = CheckOutputTarget(input, task.output, replaceExisting);
        !problem.empty()) {
        return problem;
    }
    const ModuleReadResult read = ReadWithModule(module, task.input);
    if (!read.problem.empty()) return read.problem;
    if (read.status != S_OK) {
        const FileReport report = InspectWithModule(task.input, read);
        return report.module->refusal.value_or("not read") + " (" + StatusName(read.status) + ")";
    }
    std::string error;
    const std::optional<DibImage> image = DibImage::Parse(read.block.Contents(), error);
    if (!image) return error;
    if (!MakeOutputFolder(task, error)) return error;
    // The writer reads the block where the module left it; it is freed when `read` goes.
    const auto write = [&](OutputSink& sink, std::string& writeError) {
        return WriteModuleImage(format, read.block.Contents(), *image, read.xResolution,
                                read.yResolution, sink, writeError);
    };
    if (!WriteOutputFile(task.output, write, error)) return error;
    return {};
}

}  // namespace ingrconvert
