/*
 * Turns the words after the program name into one Options, or into an error text that tells why
 * they make no request. The words are read once from left to right and each option's value is
 * checked by itself. The rules between options follow, because options may come in any order. Then
 * the names are looked at to tell outputs from inputs, and last come the checks that need the
 * output format, which a name may have chosen. The help and version texts are built here too, with
 * the format lists taken from what this build writes.
 */
#include "CommandLine.h"

#include <charconv>
#include <cstdint>

#include "NameKind.h"
#include "PathText.h"
#include "ingr/ingr.h"

namespace ingrconvert {

namespace {

// These options take the next word, or the text after "=", as their value. The list must match the
// branches of SetOption: an option named only here would be accepted and its value dropped, as
// SetOption ends with true for a name it has no branch for, and one named only there would be
// reported as unknown.
bool TakesValue(const std::string& option) {
    return option == "-o" || option == "--output-dir" || option == "-f" || option == "--format" ||
           option == "-j" || option == "--jobs" || option == "--module" || option == "--epsg" ||
           option == "--max-pixels" || option == "--max-bytes" || option == "--type" ||
           option == "--tiled" || option == "--quality";
}

// The data types the library writes (30 and 31, JPEG, as tiles and where it has libjpeg).
bool IsWrittenType(std::uint32_t code) {
    // 65 is left out because --tiled asks for it, so --type 65 is refused with a message that
    // points there. That message in SetOption spells the codes out by hand and has to change with
    // this list.
    return (code >= 2 && code <= 6) || code == 9 || code == 10 || code == 24 ||
           (code >= 27 && code <= 31);
}

bool IsJpegType(std::optional<std::uint32_t> code) {
    // The first test keeps an absent --type from being dereferenced, and makes it count as not
    // JPEG.
    return code && (*code == 30 || *code == 31);
}

// A positive whole number from 1 to `largest`.
std::optional<std::uint64_t> ParseCount(const std::string& text, std::uint64_t largest) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, and it reports empty text and a number
    // too large for the type through `status`. It stops quietly at the first character that is no
    // digit, so "12x" gives 12 with `next` at the x; only the comparison with `end` below refuses
    // it.
    const auto [next, status] = std::from_chars(text.data(), end, value);
    if (status != std::errc() || next != end || value < 1 || value > largest) return std::nullopt;
    return value;
}

// The value must be the whole text, as in ParseCount, but the range has a lower end as well: 1023
// and 32768 are refused, 1024 and 32767 are taken.
std::optional<std::uint32_t> ParseEpsg(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, status] = std::from_chars(text.data(), end, value);
    if (status != std::errc() || next != end || value < 1024 || value > 32767) return std::nullopt;
    return value;
}

std::optional<unsigned> ParseJobs(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [next, status] = std::from_chars(text.data(), end, value);
    // The upper limit is maximumJobs from the header, and the error text of -j follows it by
    // itself. The help text has its 256 typed in, so a new limit must be written there too.
    if (status != std::errc() || next != end || value < 1 || value > maximumJobs) {
        return std::nullopt;
    }
    return value;
}

// Checks one value without regard to the other options, since those that matter may come later on
// the line. An option given twice keeps its last value. On false `error` is set and
// ParseCommandLine drops the whole Options, so a field left half set is not seen by its caller.
bool SetOption(Options& options, const std::string& option, const std::string& value,
               std::string& error) {
    if (option == "-o" || option == "--output-dir") {
        // Taken as it is, even when empty: SettleOutputs refuses an empty folder name once all the
        // words are read.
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
    } else if (option == "--epsg") {
        options.epsg = ParseEpsg(value);
        if (!options.epsg) {
            error = "--epsg takes an EPSG code from 1024 to 32767, not \"" + value + "\"";
            return false;
        }
    } else if (option == "--max-pixels") {
        // The limit of INT32_MAX makes the cast to 32 bits below lossless. ParseCount refuses 0,
        // so a 0 in maxPixels can only mean that the option was not given, which the --module
        // check relies on.
        const std::optional<std::uint64_t> pixels = ParseCount(value, INT32_MAX);
        if (!pixels) {
            error = "--max-pixels takes the most pixels each way, from 1 to 2147483647, not \"" +
                    value + "\"";
            return false;
        }
        options.maxPixels = static_cast<std::uint32_t>(*pixels);
    } else if (option == "--max-bytes") {
        // The limit is the type's own largest value, so only overflow bounds it:
        // 18446744073709551615 is taken, and one more is refused by from_chars inside ParseCount.
        const std::optional<std::uint64_t> bytes = ParseCount(value, UINT64_MAX);
        if (!bytes) {
            error = "--max-bytes takes the most bytes of one image, a number from 1, not \"" +
                    value + "\"";
            return false;
        }
        options.maxBytes = *bytes;
    } else if (option == "--type") {
        const std::optional<std::uint64_t> code = ParseCount(value, 0xFFFF);
        // Two steps: ParseCount bounds the number so that the cast cannot cut it, then
        // IsWrittenType decides. 7 passes the first and fails the second; 70000 already fails the
        // first.
        if (!code || !IsWrittenType(static_cast<std::uint32_t>(*code))) {
            error =
                "--type takes the Intergraph data type to write: 2, 3, 4, 5, 6, 9, 10, 24, 27, "
                "28, 29, 30 or 31 (65 is --tiled), not \"" +
                value + "\"";
            return false;
        }
        options.ingrType = static_cast<std::uint32_t>(*code);
    } else if (option == "--tiled") {
        // 0 has to be refused here, because a tileSize of 0 stands for untiled and the option
        // would vanish without a word.
        const std::optional<std::uint64_t> size = ParseCount(value, 65536);
        if (!size) {
            error =
                "--tiled takes the width and height of a tile, 1 to 65536, not \"" + value + "\"";
            return false;
        }
        options.tileSize = static_cast<std::uint32_t>(*size);
    } else if (option == "--quality") {
        // Whether a quality makes sense depends on --type, which may still follow, so
        // ParseCommandLine checks that after the last word.
        const std::optional<std::uint64_t> quality = ParseCount(value, 100);
        if (!quality) {
            error = "--quality takes the JPEG quality, 1 to 100, not \"" + value + "\"";
            return false;
        }
        options.jpegQuality = static_cast<std::uint32_t>(*quality);
    } else if (option == "--module") {
        // "--module=" arrives here with an empty value. It is refused at once, because later code
        // asks only whether modulePath is set, not whether it holds anything.
        if (value.empty()) {
            error = "--module takes the path of the module";
            return false;
        }
        options.modulePath = value;
    }
    return true;
}

// "name the output .png, .tif or .bmp": the extensions of the formats this build writes.
std::string WrittenExtensions() {
    // The Intergraph format is missing on purpose: CannotTellFormat, which uses this list, adds
    // .cit and .cot itself.
    const OutputFormat all[] = {OutputFormat::png, OutputFormat::tiff, OutputFormat::bmp};
    std::vector<std::string> extensions;
    for (const OutputFormat format : all) {
        if (FormatIsWritten(format)) extensions.push_back(FormatExtension(format));
    }
    std::string list;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        // The separator goes before each extension but the first, and is " or " before the last:
        // three give "a, b or c", two give "a or b", and one stands alone.
        if (i > 0) list += i + 1 == extensions.size() ? " or " : ", ";
        list += extensions[i];
    }
    return list;
}

// `note` goes after the name, e.g. " (there is no input of that name either)".
std::string CannotTellFormat(const std::string& name, const std::string& note) {
    return "cannot tell the format of the output " + name + note + ": ingr-convert writes " +
           WrittenFormatList() + "; name the output " + WrittenExtensions() +
           " (.cit or .cot for an Intergraph file), or give --format";
}

// The last of several names without -o: an output, or one more input. A name the tool
// could not write an image to, or whose format it cannot tell, stops the run before
// anything is read or written.
bool SettleLastName(Options& options, std::string& error) {
    // This is a reference into `inputs`, not a copy. It is valid only until the pop_back at the
    // end, so the name must be copied to outputFile before that.
    const std::string& last = options.inputs.back();
    const std::optional<OutputFormat> named = FormatFromPath(PathFromUtf8(last));
    const NameKind kind = LookAtName(last);
    // A closing slash of either kind marks a folder, but it counts only when nothing of that name
    // exists. So "out/" that is not there yet is answered with the advice to use -o, instead of a
    // complaint about its format.
    const bool folderName = !last.empty() && (last.back() == '/' || last.back() == '\\');
    if (kind == NameKind::folder || (kind == NameKind::missing && folderName)) {
        error = last + " names a folder: to convert into it, give it with -o";
        return false;
    }
    if (kind == NameKind::notAFile) {
        error = last +
                " is not a file (a device or a pipe): ingr-convert writes its outputs "
                "as files, in " +
                WrittenFormatList();
        return false;
    }
    // One more input; but of two names the second is the Intergraph output (which --force
    // then replaces) with --type or --tiled, or when the first is no Intergraph file (a TIFF
    // or a PNG, which only becomes an Intergraph file).
    const bool ingrOutput = options.ingrType || options.tileSize != 0;
    // With "a.cit b.cit", both Intergraph files, this is false and b.cit is one more input. With
    // "a.tif b.cit", or "a.cit b.cit --tiled 256", it is true and b.cit is the output. With three
    // names or more it is false whatever the options.
    const bool pairToIngr = options.inputs.size() == 2 &&
                            (ingrOutput || LookAtName(options.inputs[0]) == NameKind::otherFile);
    // Nothing is changed on this way out: all names stay inputs, outputFile stays empty, and
    // PlanConversions places each output beside its input.
    if (kind == NameKind::intergraphFile && !pairToIngr) return true;
    // Nothing of that name yet, or a file that is no Intergraph raster: it is meant as the
    // output.
    if (options.inputs.size() > 2) {
        error = "several inputs cannot all be written to " + last +
                ": give a folder with -o, or convert them one at a time";
        return false;
    }
    // Only two known formats that differ are a conflict. A name whose extension tells nothing is
    // fine with --format, which then decides alone.
    if (named && options.format && *options.format != *named) {
        error = "the output name " + last + " does not match --format";
        return false;
    }
    // This has to come before the next test: --type or --tiled already says that the output is an
    // Intergraph file, so a name with an unknown extension needs no --format.
    if (!named && !options.format && ingrOutput) options.format = OutputFormat::ingr;
    if (!named && !options.format) {
        // A second input mistyped looks the same: say that there is none of that name.
        error = CannotTellFormat(
            last, kind == NameKind::missing ? " (there is no input of that name either)" : "");
        return false;
    }
    options.outputFile = last;
    if (named) options.format = named;
    // More than two names were turned away above, so exactly one input is left. That matters
    // because PlanConversions gives outputFile to every input it finds. `last` must not be used
    // after this line.
    options.inputs.pop_back();
    return true;
}

// Decides whether the last name is an output. With -o no name is: "a.cit b.png -o out" has two
// inputs. A folder that does not exist yet is accepted, since MakeOutputFolder makes it when the
// first conversion needs it.
bool SettleOutputs(Options& options, std::string& error) {
    if (options.outputFolder && options.outputFolder->empty()) {
        error = "-o takes the folder to write into";
        return false;
    }
    if (options.outputFolder) {
        const NameKind kind = LookAtName(*options.outputFolder);
        if (kind != NameKind::missing && kind != NameKind::folder) {
            error = "-o takes a folder, and " + *options.outputFolder + " is not one";
            return false;
        }
        return true;
    }
    // Reports read every name, so none of them may be taken for an output, and a single name gets
    // its output beside it.
    if (options.info || options.check || options.inputs.size() < 2) return true;
    return SettleLastName(options, error);
}

}  // namespace

// Stops at the first problem, so the order of the checks decides which message the user sees when
// there are several. The checks also build on each other: the tile size is filled in before it is
// tested, and the format is judged only after SettleOutputs had its chance to set it.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An empty word and a lone "-" are taken as names, not options. After "--" everything is a
        // name, which is the way to pass a file such as "-x.cit".
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            options.inputs.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word == "--info") {
            options.info = true;
        } else if (word == "--check") {
            options.check = true;
        } else if (word == "--as-stored") {
            options.asStored = true;
        } else if (word == "--world-file") {
            options.worldFile = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--force") {
            options.force = true;
        } else if (TakesValue(word)) {
            if (i + 1 == arguments.size()) {
                error = word + " needs a value";
                return std::nullopt;
            }
            // The next word is the value whatever it looks like: "-o --info" names a folder
            // "--info". Stepping `i` here keeps the loop from reading the value again as an input.
            if (!SetOption(options, word, arguments[++i], error)) return std::nullopt;
        } else if (const std::size_t equals = word.find('='); word.rfind("--", 0) == 0 &&
                                                              equals != std::string::npos &&
                                                              TakesValue(word.substr(0, equals))) {
            // The split is at the first "=", so "--module=a=b" gives the path "a=b". Only long
            // names are split this way: "-j=4" ends as an unknown option.
            if (!SetOption(options, word.substr(0, equals), word.substr(equals + 1), error)) {
                return std::nullopt;
            }
        } else {
            error = "unknown option " + word;
            return std::nullopt;
        }
    }
    // Leaves before the rules below, so that --help and --version work without an input. A bad
    // word anywhere on the line is still an error, because the loop has read them all by now.
    if (options.help || options.version) return options;
    if (options.json && !options.info && !options.check) {
        error =
            "--json prints the report of --info or --check as JSON: give one of them (a "
            "conversion has no report)";
        return std::nullopt;
    }
    if (options.info && options.check) {
        error = "--info reads headers and --check decodes: choose one";
        return std::nullopt;
    }
    // At most one of the two is set here, as the pair was refused above. With neither set this
    // says "--info", but the messages that use it are reached only for a report.
    const char* reportName = options.check ? "--check" : "--info";
    // The optional members are tested for being set, not for their value. --type and --tiled are
    // refused further down, with a message of their own.
    if ((options.info || options.check) &&
        (options.outputFolder || options.format || options.force || options.worldFile ||
         options.asStored || options.epsg)) {
        error = std::string(reportName) +
                " writes no files: -o, --format, --force, --as-stored, --world-file and --epsg "
                "do not go with it";
        return std::nullopt;
    }
    // --info and --json are not in the list, so a module's answers can be reported. The two limits
    // count as given when they are not 0.
    if (options.modulePath && (options.check || options.asStored || options.worldFile ||
                               options.epsg || options.maxPixels != 0 || options.maxBytes != 0)) {
        error =
            "--module reads as the filter module does, which knows no --check, --as-stored, "
            "--world-file, --epsg, --max-pixels or --max-bytes";
        return std::nullopt;
    }
    if (options.inputs.empty()) {
        error = "no input files";
        return std::nullopt;
    }
    // Needs all the words read, as --quality may stand before --type. A plain --tiled does not
    // allow it either: the type must be 30 or 31.
    if (options.jpegQuality != 0 && !IsJpegType(options.ingrType)) {
        error = "--quality is the JPEG quality of --type 30 or 31";
        return std::nullopt;
    }
    // JPEG is stored only in tiles: 256-pixel ones unless --tiled says otherwise.
    if (IsJpegType(options.ingrType) && options.tileSize == 0) options.tileSize = 256;
    // Computed after the JPEG tile size is filled in. Either option alone is enough to ask for an
    // Intergraph output.
    const bool ingrChoices = options.ingrType || options.tileSize != 0;
    if (ingrChoices && (options.info || options.check)) {
        error = std::string(reportName) + " writes no files: --type and --tiled do not go with it";
        return std::nullopt;
    }
    if (!SettleOutputs(options, error)) return std::nullopt;
    // Must follow SettleOutputs, which may take the format from a name. With "--tiled 256 a.cot"
    // no format is set and Intergraph is filled in; with "--tiled 256 a.cot b.png" it is PNG
    // already, and the next test refuses it.
    if (ingrChoices && !options.format) options.format = OutputFormat::ingr;
    if (ingrChoices && options.format != OutputFormat::ingr) {
        error = std::string(
                    "--type and --tiled choose the data type of Intergraph outputs, "
                    "and the output is ") +
                FormatName(*options.format);
        return std::nullopt;
    }
    // Tested this late because the extension of the output name, not only --format, may have
    // chosen Intergraph.
    if (options.modulePath && options.format == OutputFormat::ingr) {
        error =
            "--module hands back bitmaps for PNG, TIFF and BMP outputs; Intergraph files are "
            "written from the library's reads (leave out --module)";
        return std::nullopt;
    }
    if (options.format && !FormatIsWritten(*options.format)) {
        const char* library = *options.format == OutputFormat::tiff ? "libtiff" : "libpng";
        error = std::string("this build of ingr-convert writes no ") + FormatName(*options.format) +
                " files (it was built without " + library + "); it writes " + WrittenFormatList();
        return std::nullopt;
    }
    // The format may still be empty here, when neither an option nor a name chose one.
    return options;
}

namespace {

// What each format holds, for the help text.
const char* FormatHelp(OutputFormat format) {
    switch (format) {
        case OutputFormat::png:
            return "  PNG   the picture (1-bit, 8-bit grey or palette, 16-bit grey, 24-bit RGB),\n"
                   "        resolution in pHYs; no 32-bit or float samples\n";
        case OutputFormat::tiff:
            return "  TIFF  the picture with its resolution and sample format, a GeoTIFF when the\n"
                   "        file is georeferenced; 1-bit as CCITT Group 4, others Deflate\n";
        case OutputFormat::bmp:
            return "  BMP   1-bit, 8-bit and 24-bit pictures; with --module the module's bitmap\n"
                   "        exactly as it was handed back, behind a file header\n";
        case OutputFormat::ingr:
            return "  INGR  (.cit, .cot) an Intergraph raster file, from an Intergraph file (its\n"
                   "        stored rows, orientation, matrix and colour table kept), a TIFF or a\n"
                   "        PNG: 24 for bilevel, 2 for grey or paletted (with the palette), 28\n"
                   "        for colour, 3, 4, 5 and 6 for 16-bit, 32-bit and float samples, or\n"
                   "        --type CODE; --tiled N writes type 65 in N-pixel tiles; --type 30 or\n"
                   "        31 writes JPEG tiles (256 pixels unless --tiled says) at --quality N\n";
    }
    // Reached only for a value outside the cases. The switch has no default, so a compiler that
    // checks switches over enumerations can point out a new format without a help text.
    return "";
}

// "png (the default), tiff (or tif) or bmp" for the formats this build writes.
std::string FormatChoices() {
    std::string choices;
    const OutputFormat all[] = {OutputFormat::png, OutputFormat::tiff, OutputFormat::bmp,
                                OutputFormat::ingr};
    std::size_t written = 0;
    // The formats are counted before the list is built, because " or " has to go before the last
    // one written, and which one that is depends on the build.
    for (const OutputFormat format : all) written += FormatIsWritten(format) ? 1u : 0u;
    std::size_t listed = 0;
    for (const OutputFormat format : all) {
        if (!FormatIsWritten(format)) continue;
        // `listed` counts the formats put out, not the turns of the loop, so one that was skipped
        // leaves no stray comma: three written out of four still give one ", " and one " or ".
        if (listed > 0) choices += listed + 1 == written ? " or " : ", ";
        choices += FormatName(format);
        if (format == OutputFormat::tiff) choices += " (or tif)";
        if (format == OutputFormat::ingr) choices += " (or cit, cot)";
        if (format == DefaultFormat()) {
            choices += written > 1 ? " (the default)" : " (the one this build writes)";
        }
        ++listed;
    }
    return choices;
}

// What an interruption does, in the words of the system the tool runs on.
const char* InterruptionHelp() {
#if defined(_WIN32)
    return "Interrupted (Ctrl+C, Ctrl+Break, the\n"
           "console closed), it removes its unfinished outputs and exits with 130 (129 when the\n"
           "console goes away).";
#else
    // The numbers are the shell's usual 128 plus the signal: SIGINT is 2, SIGTERM 15 and SIGHUP 1.
    return "Interrupted (SIGINT, SIGTERM,\n"
           "SIGHUP), it removes its unfinished outputs and ends as the signal does: a shell\n"
           "reports 130, 143 or 129.";
#endif
}

}  // namespace

// Puts the fixed text together with the parts that depend on the build: the extensions, the format
// descriptions, the default format and the words on interruption. Limits and defaults inside the
// fixed text are typed in, so they have to be changed along with the code that applies them.
std::string HelpText() {
    const OutputFormat all[] = {OutputFormat::png, OutputFormat::tiff, OutputFormat::bmp,
                                OutputFormat::ingr};
    std::string extensions;
    std::string formatHelp = "Formats:\n";
    std::string missing;
    // One pass sorts each format into the usage line and its description, or into the sentence on
    // what this build lacks, which is left out when nothing is missing.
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
    // Chosen so that the example for many files names a format this build can write.
    const std::string batchFormat =
        FormatIsWritten(OutputFormat::tiff) ? "tiff" : FormatName(DefaultFormat());

    // The raw strings keep line breaks and leading spaces as typed, so indenting them to match the
    // code would shift the printed text. A closing parenthesis followed directly by a double quote
    // would end a raw string early. The extensions join directly onto the word OUTPUT, which is
    // why no space stands before them.
    return "Usage:\n"
           "  ingr-convert [options] INPUT OUTPUT" +
           extensions + "\n" + R"(  ingr-convert [options] INPUT... [-o FOLDER] [--format FORMAT]
  ingr-convert --info [--json] INPUT...
  ingr-convert --check [--json] INPUT...

Converts Intergraph raster files (data types 2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29 and 65)
to )" + WrittenFormatList(LetterCase::capitals) +
           R"( through the reader library, upright, or
tells what each file's header holds (--info) or whether its data is whole (--check).
Intergraph outputs (.cit, .cot) are written by the library from Intergraph, TIFF and PNG
inputs: ingr-convert scan.tif scan.cit, ingr-convert --tiled 256 scan.cot tiled.cit.
--module reads through the qzrdINGR filter module instead, as a host application does.

Options:
  -o, --output-dir FOLDER  write the outputs into FOLDER (made if missing), named after
                           their inputs; without it each output goes beside its input
  -f, --format FORMAT      )" +
           FormatChoices() + R"(;
                           an OUTPUT name's extension chooses the format by itself
      --force              replace outputs that exist already (an input is never replaced)
  -j, --jobs N             read N files at a time (1 to 256, default 1)
      --as-stored          keep the rows in the order the file stores them (by default the
                           scan-line orientation is applied, so the picture is upright)
      --world-file         write a world file (.tfw, .pgw) beside each georeferenced output
      --epsg CODE          the coordinate system of georeferenced outputs, an EPSG code
                           (4001 to 4999 geographic, others projected), into the GeoTIFF
      --info               print for each file what its header holds: data type, size,
                           samples, resolution, orientation, colour table, matrix, minimum
                           and maximum, or why the file is refused
      --check              decode every file and write nothing: one line per file, clean,
                           damaged (where and how) or refused (why)
      --json               print the --info or --check report as JSON (the fields are
                           described in README.md)
      --max-pixels N       refuse a header of more than N pixels per line or N lines
                           (default 1048576, 2^20)
      --max-bytes N        refuse a header whose image holds more than N bytes (default
                           68719476736, 2^36)
      --type CODE          the data type of Intergraph outputs (.cit, .cot): 2, 3, 4, 5, 6,
                           9, 10, 24, 27, 28, 29, or 30 and 31 (JPEG grey and colour, always
                           tiled)
      --tiled N            write Intergraph outputs tiled (type 65), in N x N tiles
      --quality N          the JPEG quality of --type 30 and 31, 1 to 100 (default 30, the
                           quality of real files; other qualities are unverified)
      --module PATH        read through the import module at PATH (as a host does), and
                           report the module's answers with --info
  -h, --help               show this text
      --version            show the version of ingr-convert and of its reader library
  --                       every word after this is an input file

)" + formatHelp +
           R"(
Only regular files are read: a FIFO, a device or a folder is refused at once. Outputs are
written to a temporary file in the target folder, flushed to the disk and renamed into
place when complete, so a failed file leaves nothing behind. A symbolic link of the
output's name counts as an existing output: --force replaces the link, never what it
points to.

With two names, the second is the output unless it is an Intergraph raster file and the
first is one too, without --type or --tiled (then both are converted, each beside itself);
its extension tells the format. A name whose
format cannot be told, a folder without -o, or a device is a usage error, and nothing is
written.

A damaged file (its data ends early, or is corrupt) is converted as far as its data goes,
the rest white (0 for 16-bit, 32-bit and float samples), and named with what is wrong.

Orientation: the header tells how the lines lie on the picture. Orientations 4 to 7 store
lines as rows; 0 to 3 store them as columns, and each becomes a column of the upright
picture (--as-stored keeps the lines as rows, which shows the picture turned or mirrored
over its diagonal).

Exit status: 0 when every file was converted whole (or, with --info, read; with --check,
clean), 1 when some were not, were damaged, or standard output did not take the report, 2
for a usage error or a module that cannot be loaded. )" +
           InterruptionHelp() + R"(

Examples:
  ingr-convert drawing.cit drawing)" +
           defaultExtension + R"(
  ingr-convert *.cit *.rgb -o outdir/ --format )" +
           batchFormat + R"( -j 8
  ingr-convert --info --json scans/*.cot
  ingr-convert --check scans/*.cit
  ingr-convert map.cot map.tif --world-file --epsg 32611
)";
}

std::string VersionText() {
    // The std::string in front makes each + after it join text, where two character pointers could
    // not be added.
    return std::string("ingr-convert ") + QZ_CONVERTER_VERSION + "\nlibingr " + ingr_version() +
           "\n";
}

}  // namespace ingrconvert
