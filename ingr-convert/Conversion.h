// Converting files: which output each input gets, and one input read through the module,
// its block written through the writers as a row source (BlockSource.h).
#ifndef INGR_CONVERT_CONVERSION_H
#define INGR_CONVERT_CONVERSION_H

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DibImage.h"
#include "ImportModule.h"
#include "OutputFormat.h"
#include "OutputSink.h"

namespace ingrconvert {

struct ConversionTask {
    std::string input;  // UTF-8, as the user named it
    std::filesystem::path output;
    std::string plannedError;  // set when the task must fail before it starts
    // The -o folder, made (if missing) only when an output is about to be written into it,
    // so that a run that converts nothing makes nothing.
    std::filesystem::path folderToMake;
};

// Makes the task's -o folder if it has one and it is missing; false, with `error` set,
// when it cannot be made.
bool MakeOutputFolder(const ConversionTask& task, std::string& error);

// One task per input, in input order. An output goes to the named output file, into the
// -o folder, or beside its input, named after the input with the format's extension. When
// two inputs would write the same output, the later ones fail rather than overwrite it.
std::vector<ConversionTask> PlanConversions(const Options& options, OutputFormat format);

// The module's block in `format`, as ConvertFile writes it: PNG and TIFF hold the picture
// it shows, BMP the block itself behind a file header. `xResolution` and `yResolution` are
// the dots per inch the module reported (0 or less: none).
bool WriteModuleImage(OutputFormat format, std::span<const std::uint8_t> block,
                      const DibImage& image, std::int32_t xResolution, std::int32_t yResolution,
                      OutputSink& sink, std::string& error);

// Empty on success; otherwise the reason, without the file name.
std::string ConvertFile(const ModuleEntryPoints& module, const ConversionTask& task,
                        OutputFormat format, bool replaceExisting);

}  // namespace ingrconvert

#endif
