/*
 * Translates between format names, file extensions and the OutputFormat values, and answers which
 * formats can be written. Names and paths share one lookup, while the questions about writing go
 * through the table from BuiltInWriters(). Intergraph output is not looked up there, so it is
 * handled apart and does not appear in the list for messages.
 */
#include "OutputFormat.h"

#include <algorithm>
#include <cctype>

#include "FormatWriters.h"

namespace ingrconvert {

std::optional<OutputFormat> FormatFromName(const std::string& name) {
    std::string lower = name;
    // std::tolower needs a value in the range of unsigned char; a plain char from a UTF-8 name may
    // be negative.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "bmp") return OutputFormat::bmp;
    if (lower == "png") return OutputFormat::png;
    if (lower == "tiff" || lower == "tif") return OutputFormat::tiff;
    if (lower == "ingr" || lower == "cit" || lower == "cot") return OutputFormat::ingr;
    return std::nullopt;
}

std::optional<OutputFormat> FormatFromPath(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // Covers both no extension and a lone dot, so substr(1) leaves at least one character:
    // "plan.TIF" has ".TIF", which is looked up as "TIF".
    if (extension.size() < 2) return std::nullopt;
    return FormatFromName(extension.substr(1));
}

const char* FormatExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::bmp:
            return ".bmp";
        case OutputFormat::png:
            return ".png";
        case OutputFormat::tiff:
            return ".tif";
        case OutputFormat::ingr:
            return ".cot";
    }
    return "";
}

const char* FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::bmp:
            return "bmp";
        case OutputFormat::png:
            return "png";
        case OutputFormat::tiff:
            return "tiff";
        case OutputFormat::ingr:
            return "ingr";
    }
    return "";
}

namespace {

// The pointer refers to an entry of the table itself, hence the loop by reference; null means no
// writer for this format.
const FormatWriter* WriterOf(OutputFormat format) {
    for (const FormatWriter& writer : BuiltInWriters()) {
        if (writer.format == format) return &writer;
    }
    return nullptr;
}

}  // namespace

bool FormatIsWritten(OutputFormat format) {
    return format == OutputFormat::ingr || WriterOf(format) != nullptr;
}

OutputFormat DefaultFormat() {
    // The order of the table decides the default, and front() needs at least one entry.
    return BuiltInWriters().front().format;
}

std::string WrittenFormatList(LetterCase letters) {
    const std::span<const FormatWriter> writers = BuiltInWriters();
    std::string list;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        // The last name is joined with " or ", those between with a comma: three writers give
        // "png, tiff or bmp", two give "png or bmp".
        if (i > 0) list += i + 1 == writers.size() ? " or " : ", ";
        std::string name = FormatName(writers[i].format);
        if (letters == LetterCase::capitals) {
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        }
        list += name;
    }
    return list;
}

}  // namespace ingrconvert
