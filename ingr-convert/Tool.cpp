#include "Tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "CommandLine.h"
#include "Conversion.h"
#include "ImportModule.h"
#include "InputFile.h"
#include "LibraryConversion.h"
#include "ModuleRead.h"
#include "ParallelFor.h"
#include "PathText.h"
#include "Progress.h"
#include "Report.h"
#include "Terminal.h"

namespace ingrconvert {

namespace {

constexpr int exitAllDone = 0;
// Also returned when a converted file was damaged, when the output folder cannot be made and when
// standard output fails.
constexpr int exitSomeFailed = 1;
// Also returned when the module cannot be loaded.
constexpr int exitUsage = 2;

std::string Plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Inside a catch block: what the exception being handled says about the file's failure.
const char* ExceptionText() noexcept {
    // Throwing again lets the handlers below sort the exception by type; with none being handled,
    // this would end the process. The text from what() belongs to the exception, so callers must
    // use it before their own catch block ends.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}

// The progress calls draw the bar, which takes memory; when memory is what ran out, the
// file's outcome still counts and the bar is left as it is.
void FinishedQuietly(Progress& progress) noexcept {
    try {
        progress.Finished();
    } catch (...) {
    }
}

void SayNotConverted(Progress& progress, const std::string& input, const char* reason) noexcept {
    try {
        progress.Message("ingr-convert: " + input + ": not converted: " + reason);
    } catch (...) {
        // Joining the message above needs memory; this way out formats straight to standard error
        // without building a string.
        std::fprintf(stderr, "ingr-convert: %s: not converted: %s\n", input.c_str(), reason);
    }
}

// False, with errno set, when standard output does not take the whole text (a full disk,
// a closed descriptor): the report is the result of the run, so that is a failure.
bool PrintToStandardOutput(const std::string& text) {
    // The text may sit in the stream's buffer until the flush, so a full disk can show only there.
    // When fputs fails the flush is skipped, which leaves its errno in place.
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

void SayStandardOutputFailed(int error) {
    std::fprintf(stderr, "ingr-convert: cannot write to standard output: %s\n",
                 std::strerror(error));
}

// --info and --check, through the library or the module: one report per file, made by
// `gather` and printed by `format` once all are done. The summary line counts the files
// that are `good` as `goodWord` ("read", "clean") and the others as `notWord`.
int RunReport(const Options& options, const std::function<FileReport(const std::string&)>& gather,
              const std::function<std::string(const std::vector<FileReport>&)>& format,
              const std::function<bool(const FileReport&)>& good, const char* goodWord,
              const char* notWord) {
    std::vector<FileReport> reports(options.inputs.size());
    Progress progress(reports.size(), StandardErrorIsTerminal());
    // Each file's work is kept apart: an exception (memory running out, most likely) fails
    // that file's report and nothing else, and never leaves a worker thread.
    ParallelFor(reports.size(), options.jobs, [&](std::size_t i) {
        const std::string& input = options.inputs[i];
        try {
            progress.Started(input);
            reports[i] = gather(input);
        } catch (...) {
            const char* reason = ExceptionText();
            reports[i] = FileReport{};
            try {
                reports[i].file = input;
                reports[i].refusal.status = INGR_OUT_OF_MEMORY;
                std::snprintf(reports[i].refusal.message, sizeof reports[i].refusal.message, "%s",
                              reason);
                if (options.modulePath) reports[i].module.emplace().refusal = reason;
            } catch (...) {
            }
        }
        FinishedQuietly(progress);
    });
    progress.Close();
    const bool printed = PrintToStandardOutput(format(reports));
    const int printError = errno;
    std::size_t done = 0;
    for (const FileReport& r : reports) done += good(r) ? 1u : 0u;
    std::fprintf(stderr, "ingr-convert: %s, %zu %s, %zu %s\n",
                 Plural(reports.size(), "file").c_str(), done, goodWord, reports.size() - done,
                 notWord);
    if (!printed) {
        SayStandardOutputFailed(printError);
        return exitSomeFailed;
    }
    return done == reports.size() ? exitAllDone : exitSomeFailed;
}

// Converts every input with `convert`, which the module or the library does.
int RunConversion(
    const Options& options,
    const std::function<LibraryOutcome(const ConversionTask&, OutputFormat)>& convert) {
    const OutputFormat format = options.format.value_or(DefaultFormat());
    const std::vector<ConversionTask> tasks = PlanConversions(options, format);
    std::vector<char> converted(tasks.size(), 0);
    std::vector<char> damaged(tasks.size(), 0);
    Progress progress(tasks.size(), StandardErrorIsTerminal());
    // As for --info: whatever is thrown while one file is converted fails that file only.
    ParallelFor(tasks.size(), options.jobs, [&](std::size_t i) {
        const std::string& input = tasks[i].input;
        try {
            progress.Started(input);
            const LibraryOutcome outcome = convert(tasks[i], format);
            for (const std::string& note : outcome.notes) {
                progress.Message("ingr-convert: " + input + ": " + note);
            }
            if (!outcome.error.empty()) {
                progress.Message("ingr-convert: " + input + ": not converted: " + outcome.error);
            } else {
                converted[i] = 1;
                if (!outcome.damage.empty()) {
                    damaged[i] = 1;
                    progress.Message("ingr-convert: " + input + ": damaged: " + outcome.damage +
                                     "; converted as far as the data goes, the rest " +
                                     outcome.rest);
                }
            }
        } catch (...) {
            SayNotConverted(progress, input, ExceptionText());
        }
        FinishedQuietly(progress);
    });
    progress.Close();
    std::size_t done = 0;
    std::size_t damagedCount = 0;
    for (const char c : converted) done += static_cast<std::size_t>(c);
    for (const char c : damaged) damagedCount += static_cast<std::size_t>(c);
    std::string summary =
        "ingr-convert: converted " + std::to_string(done) + " of " + Plural(tasks.size(), "file");
    if (options.outputFolder) summary += " into " + *options.outputFolder;
    if (damagedCount != 0) summary += "; " + std::to_string(damagedCount) + " damaged";
    if (done != tasks.size()) summary += "; " + std::to_string(tasks.size() - done) + " failed";
    std::fprintf(stderr, "%s\n", summary.c_str());
    return done == tasks.size() && damagedCount == 0 ? exitAllDone : exitSomeFailed;
}

ingr_limits LimitsOf(const Options& options) {
    ingr_limits limits{};  // 0 keeps the library's own
    limits.max_width = options.maxPixels;
    limits.max_height = options.maxPixels;
    limits.max_image_bytes = options.maxBytes;
    return limits;
}

// --info and --check through the library.
int RunLibraryReport(const Options& options) {
    const ingr_limits limits = LimitsOf(options);
    const auto gather = [&](const std::string& input) {
        return options.check ? CheckFile(input, limits) : InspectFile(input, limits);
    };
    if (options.check) {
        return RunReport(
            options, gather, options.json ? FormatCheckJson : FormatCheckText,
            [](const FileReport& r) { return ResultOf(r) == CheckResult::clean; }, "clean", "not");
    }
    return RunReport(
        options, gather, options.json ? FormatInfoJson : FormatInfoText,
        [](const FileReport& r) { return r.info.has_value(); }, "read", "not");
}

int RunWithModule(const Options& options) {
    const std::filesystem::path modulePath = PathFromUtf8(*options.modulePath);
    // The loader opens the file as it is named; a FIFO given as the module would block it.
    if (const std::optional<std::string> kind = NotARegularFile(modulePath)) {
        std::fprintf(stderr, "ingr-convert: cannot load the module %s: %s\n",
                     PathToUtf8(modulePath).c_str(), kind->c_str());
        return exitUsage;
    }
    std::string error;
    const std::unique_ptr<ImportModule> module = ImportModule::Load(modulePath, error);
    if (!module) {
        std::fprintf(stderr, "ingr-convert: %s\n", error.c_str());
        return exitUsage;
    }
    const ModuleEntryPoints& entryPoints = module->EntryPoints();
    if (options.info) {
        return RunReport(
            options,
            [&](const std::string& input) {
                return InspectWithModule(input, ReadWithModule(entryPoints, input));
            },
            options.json ? FormatModuleJson : FormatModuleTable,
            [](const FileReport& r) { return r.module && r.module->image.has_value(); }, "read",
            "not read");
    }
    return RunConversion(options, [&](const ConversionTask& task, OutputFormat format) {
        LibraryOutcome outcome;
        outcome.error = ConvertFile(entryPoints, task, format, options.force);
        return outcome;
    });
}

}  // namespace

int Run(const std::vector<std::string>& words) {
    std::string error;
    const std::optional<Options> options = ParseCommandLine(words, error);
    if (!options) {
        std::fprintf(stderr, "ingr-convert: %s\nTry 'ingr-convert --help'.\n", error.c_str());
        return exitUsage;
    }
    if (options->help || options->version) {
        if (!PrintToStandardOutput(options->help ? HelpText() : VersionText())) {
            SayStandardOutputFailed(errno);
            return exitSomeFailed;
        }
        return exitAllDone;
    }
    if (options->modulePath) return RunWithModule(*options);
    if (options->info || options->check) return RunLibraryReport(*options);
    LibrarySettings settings;
    settings.asStored = options->asStored;
    settings.worldFile = options->worldFile;
    settings.epsg = options->epsg;
    settings.replaceExisting = options->force;
    // The cores are shared out among the files converted at once.
    settings.codingThreads = StripCodingThreads(
        static_cast<unsigned>(std::min<std::size_t>(options->jobs, options->inputs.size())));
    settings.limits = LimitsOf(*options);
    settings.ingrType = options->ingrType;
    settings.tileSize = options->tileSize;
    settings.jpegQuality = options->jpegQuality;
    return RunConversion(*options, [&](const ConversionTask& task, OutputFormat format) {
        return ConvertWithLibrary(task, format, settings);
    });
}

// The words are made inside the try block, so that an exception while the arguments are gathered
// also ends in a message and a status. Exceptions from a single file are caught in the loops; what
// arrives here comes from the work around them, such as parsing, planning or formatting a report.
int RunFromEntryPoint(const std::function<std::vector<std::string>()>& makeWords) {
    try {
        return Run(makeWords());
    } catch (const std::bad_alloc&) {
        std::fputs("ingr-convert: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ingr-convert: %s\n", e.what());
    } catch (...) {
        std::fputs("ingr-convert: an unexpected error\n", stderr);
    }
    return 1;
}

}  // namespace ingrconvert
