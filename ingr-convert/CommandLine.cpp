#include "CommandLine.h"

#include <charconv>

namespace ingrconvert {

namespace {

bool TakesValue(const std::string& option) {
    return option == "-o" || option == "--output-dir" || option == "-f" || option == "--format" ||
           option == "-j" || option == "--jobs" || option == "--module";
}

std::optional<unsigned> ParseJobs(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [next, status] = std::from_chars(text.data(), end, value);
    if (status != std::errc() || next != end || value < 1 || value > maximumJobs) {
        return std::nullopt;
    }
    return value;
}

bool SetOption(Options& options, const std::string& option, const std::string& value,
               std::string& error) {
    if (option == "-o" || option == "--output-dir") {
        options.outputFolder = value;
    } else if (option == "-f" || option == "--format") {
        options.format = FormatFromName(value);
        if (!options.format) {
            error = "unknown format \"" + value + "\": choose " + WrittenFormatList();
            return false;
        }
    } else if (option == "-j" || option == "--jobs") {
        const std::optional<unsigned> jobs = ParseJobs(value);
        if (!jobs) {
            error = "-j takes a number of parallel reads from 1 to " + std::to_string(maximumJobs) +
                    ", not \"" + value + "\"";
            return false;
        }
        options.jobs = *jobs;
    } else if (option == "--module") {
        if (value.empty()) {
            error = "--module takes the path of the module";
            return false;
        }
        options.modulePath = value;
    }
    return true;
}

// Two names where the second is an image file name mean "this file to that file"; any
// other list is a list of inputs, each written beside itself or into -o.
bool SettleOutputs(Options& options, std::string& error) {
    if (!options.info && !options.outputFolder && options.inputs.size() == 2) {
        const std::optional<OutputFormat> named = FormatFromPath(options.inputs[1]);
        if (named) {
            if (options.format && *options.format != *named) {
                error = "the output name " + options.inputs[1] + " does not match --format";
                return false;
            }
            options.outputFile = options.inputs[1];
            options.format = named;
            options.inputs.pop_back();
        }
    }
    if (options.outputFolder && options.outputFolder->empty()) {
        error = "-o takes the folder to write into";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            options.inputs.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
        } else if (word == "--info") {
            options.info = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--force") {
            options.force = true;
        } else if (TakesValue(word)) {
            if (i + 1 == arguments.size()) {
                error = word + " needs a value";
                return std::nullopt;
            }
            if (!SetOption(options, word, arguments[++i], error)) return std::nullopt;
        } else if (const std::size_t equals = word.find('='); word.rfind("--", 0) == 0 &&
                                                              equals != std::string::npos &&
                                                              TakesValue(word.substr(0, equals))) {
            if (!SetOption(options, word.substr(0, equals), word.substr(equals + 1), error)) {
                return std::nullopt;
            }
        } else {
            error = "unknown option " + word;
            return std::nullopt;
        }
    }
    if (options.help) return options;
    if (options.json) options.info = true;  // --json is the machine-readable --info
    if (options.info && (options.outputFolder || options.format || options.force)) {
        error = "--info writes no files: -o, --format and --force do not go with it";
        return std::nullopt;
    }
    if (options.inputs.empty()) {
        error = "no input files";
        return std::nullopt;
    }
    if (!SettleOutputs(options, error)) return std::nullopt;
    if (options.format && !FormatIsWritten(*options.format)) {
        const char* library = *options.format == OutputFormat::tiff ? "libtiff" : "libpng";
        error = std::string("this build of ingr-convert writes no ") + FormatName(*options.format) +
                " files (it was built without " + library + "); it writes " + WrittenFormatList();
        return std::nullopt;
    }
    return options;
}

namespace {

// What each format holds, for the help text.
const char* FormatHelp(OutputFormat format) {
    switch (format) {
        case OutputFormat::png:
            return "  PNG   the picture (1-bit, 8-bit grey or palette, 24-bit RGB), resolution in "
                   "pHYs\n";
        case OutputFormat::tiff:
            return "  TIFF  the picture with its resolution; 1-bit as CCITT Group 4, others "
                   "Deflate\n";
        case OutputFormat::bmp:
            return "  BMP   the module's bitmap exactly as it was handed back, behind a file "
                   "header\n";
    }
    return "";
}

// "png (the default), tiff (or tif) or bmp" for the formats this build writes.
std::string FormatChoices() {
    std::string choices;
    const OutputFormat all[] = {OutputFormat::png, OutputFormat::tiff, OutputFormat::bmp};
    std::size_t written = 0;
    for (const OutputFormat format : all) written += FormatIsWritten(format) ? 1u : 0u;
    std::size_t listed = 0;
    for (const OutputFormat format : all) {
        if (!FormatIsWritten(format)) continue;
        if (listed > 0) choices += listed + 1 == written ? " or " : ", ";
        choices += FormatName(format);
        if (format == OutputFormat::tiff) choices += " (or tif)";
        if (format == DefaultFormat()) {
            choices += written > 1 ? " (the default)" : " (the one this build writes)";
        }
        ++listed;
    }
    return choices;
}

}  // namespace

std::string HelpText() {
    const OutputFormat all[] = {OutputFormat::png, OutputFormat::tiff, OutputFormat::bmp};
    std::string extensions;
    std::string formatHelp = "Formats:\n";
    std::string missing;
    for (const OutputFormat format : all) {
        if (FormatIsWritten(format)) {
            if (!extensions.empty()) extensions += "|";
            extensions += FormatExtension(format);
            formatHelp += FormatHelp(format);
        } else {
            missing += std::string(missing.empty() ? "" : " or ") + FormatName(format);
        }
    }
    if (!missing.empty()) {
        formatHelp += "  This build writes no " + missing +
                      ": it was built without the libraries for them.\n";
    }
    const std::string defaultExtension = FormatExtension(DefaultFormat());
    const std::string batchFormat =
        FormatIsWritten(OutputFormat::tiff) ? "tiff" : FormatName(DefaultFormat());

    return "Usage:\n"
           "  ingr-convert [options] INPUT OUTPUT" +
           extensions + "\n" + R"(  ingr-convert [options] INPUT... [-o FOLDER] [--format FORMAT]
  ingr-convert --info [--json] INPUT...

Converts Intergraph raster files (data types 2, 9, 24, 27 and 65) to )" +
           WrittenFormatList(LetterCase::capitals) + R"(
through the qzrdINGR import module, or tells what the module answers for each file.

Options:
  -o, --output-dir FOLDER  write the outputs into FOLDER (made if missing), named after
                           their inputs; without it each output goes beside its input
  -f, --format FORMAT      )" +
           FormatChoices() + R"(; an OUTPUT name's
                           extension chooses the format by itself
      --force              replace outputs that exist already (an input is never replaced)
  -j, --jobs N             read N files at a time (1 to 256, default 1)
      --info               print for each file the module's probe answer, read status,
                           width, height, bits per pixel, resolution and description, and
                           from the header the data type and why a file is refused
      --json               print the --info report as JSON (implies --info)
      --module PATH        load the import module from PATH instead of the one beside
                           this program
  -h, --help               show this text
  --                       every word after this is an input file

)" + formatHelp +
           R"(
Only regular files are read: a FIFO, a device or a folder is refused at once. Outputs are
written to a temporary file in the target folder, flushed to the disk and renamed into
place when complete, so a failed file leaves nothing behind. A symbolic link of the
output's name counts as an existing output: --force replaces the link, never what it
points to.

Exit status: 0 when every file was converted (or, with --info, read), 1 when some were
not or standard output did not take the report, 2 for a usage error or a module that
cannot be loaded.

Examples:
  ingr-convert drawing.cit drawing)" +
           defaultExtension + R"(
  ingr-convert *.cit *.rgb -o outdir/ --format )" +
           batchFormat + R"( -j 8
  ingr-convert --info --json scans/*.cot
)";
}

}  // namespace ingrconvert
