#include "Tool.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "CommandLine.h"
#include "Conversion.h"
#include "FileReport.h"
#include "ImportModule.h"
#include "ModuleRead.h"
#include "ParallelFor.h"
#include "PathText.h"
#include "Progress.h"
#include "Terminal.h"

namespace ingrconvert {

namespace {

constexpr int exitAllDone = 0;
constexpr int exitSomeFailed = 1;
constexpr int exitUsage = 2;

std::string Plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

int RunInfo(const ModuleEntryPoints& module, const Options& options) {
    std::vector<FileReport> reports(options.inputs.size());
    Progress progress(reports.size(), StandardErrorIsTerminal());
    ParallelFor(reports.size(), options.jobs, [&](std::size_t i) {
        progress.Started(options.inputs[i]);
        reports[i] = MakeFileReport(options.inputs[i], ReadWithModule(module, options.inputs[i]));
        progress.Finished();
    });
    progress.Close();
    const std::string text = options.json ? FormatReportJson(reports) : FormatReportTable(reports);
    std::fputs(text.c_str(), stdout);
    std::size_t read = 0;
    for (const FileReport& r : reports) read += r.image ? 1u : 0u;
    std::fprintf(stderr, "ingr-convert: %s, %zu read, %zu not read\n",
                 Plural(reports.size(), "file").c_str(), read, reports.size() - read);
    return read == reports.size() ? exitAllDone : exitSomeFailed;
}

int RunConversion(const ModuleEntryPoints& module, const Options& options) {
    const OutputFormat format = options.format.value_or(DefaultFormat());
    if (options.outputFolder) {
        std::error_code status;
        std::filesystem::create_directories(PathFromUtf8(*options.outputFolder), status);
        if (status) {
            std::fprintf(stderr, "ingr-convert: cannot make the output folder %s: %s\n",
                         options.outputFolder->c_str(), status.message().c_str());
            return exitSomeFailed;
        }
    }
    const std::vector<ConversionTask> tasks = PlanConversions(options, format);
    std::vector<char> converted(tasks.size(), 0);
    Progress progress(tasks.size(), StandardErrorIsTerminal());
    ParallelFor(tasks.size(), options.jobs, [&](std::size_t i) {
        progress.Started(tasks[i].input);
        const std::string error = ConvertFile(module, tasks[i], format, options.force);
        if (error.empty()) {
            converted[i] = 1;
        } else {
            progress.Message("ingr-convert: " + tasks[i].input + ": not converted: " + error);
        }
        progress.Finished();
    });
    progress.Close();
    std::size_t done = 0;
    for (const char c : converted) done += static_cast<std::size_t>(c);
    std::string summary =
        "ingr-convert: converted " + std::to_string(done) + " of " + Plural(tasks.size(), "file");
    if (options.outputFolder) summary += " into " + *options.outputFolder;
    if (done != tasks.size()) summary += "; " + std::to_string(tasks.size() - done) + " failed";
    std::fprintf(stderr, "%s\n", summary.c_str());
    return done == tasks.size() ? exitAllDone : exitSomeFailed;
}

}  // namespace

int Run(const std::vector<std::string>& words) {
    std::string error;
    const std::optional<Options> options = ParseCommandLine(words, error);
    if (!options) {
        std::fprintf(stderr, "ingr-convert: %s\nTry 'ingr-convert --help'.\n", error.c_str());
        return exitUsage;
    }
    if (options->help) {
        std::fputs(HelpText().c_str(), stdout);
        return exitAllDone;
    }
    const std::filesystem::path modulePath =
        options->modulePath ? PathFromUtf8(*options->modulePath) : DefaultModulePath();
    const std::unique_ptr<ImportModule> module = ImportModule::Load(modulePath, error);
    if (!module) {
        std::fprintf(stderr, "ingr-convert: %s\n", error.c_str());
        return exitUsage;
    }
    return options->info ? RunInfo(module->EntryPoints(), *options)
                         : RunConversion(module->EntryPoints(), *options);
}

}  // namespace ingrconvert
