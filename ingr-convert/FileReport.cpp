/*
 * Joins two answers about one file, the module's finished read and what the reader library says of
 * the same file, into a report, and prints reports as a table or as JSON. MakeFileReport parses
 * the block the module handed back, then asks the library, and only then picks a reason for a
 * refusal, because that choice needs both results. The two formatters just read finished reports,
 * where an empty optional means unknown or not applicable and prints as a dash or null.
 */
#include "FileReport.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "DibImage.h"
#include "JsonText.h"
#include "LibraryImage.h"
#include "PathText.h"

namespace ingrconvert {

namespace {

// What the library makes of the file, which explains why the module refuses it.
struct LibraryView {
    std::optional<std::uint16_t> dataTypeCode;
    std::optional<std::uint32_t> tileType;  // of a tiled file the library reads
    std::optional<std::string> refusal;     // the library's reason, when it refuses the file too
};

// A failed open still gives the data type when the library names it as unsupported; after other
// failures the code stays empty.
LibraryView AskTheLibrary(const std::string& file) {
    LibraryView view;
    ingr_error error{};
    const std::unique_ptr<LibraryImage> image = LibraryImage::Open(file, nullptr, error);
    if (image) {
        view.dataTypeCode = static_cast<std::uint16_t>(image->Info().data_type);
        // For other data types the tile type stays empty, and WhyRefused then names the file's own
        // data type instead.
        if (image->Info().data_type == 65) view.tileType = image->Info().tile_type;
    } else {
        view.refusal = RefusalText(error);
        if (error.status == INGR_UNSUPPORTED_TYPE) {
            view.dataTypeCode = static_cast<std::uint16_t>(error.data_type);
        }
    }
    return view;
}

// `blockProblem` is why the tool could not use the block the module handed back, if so.
std::string WhyRefused(const ModuleReadResult& read, const std::string& blockProblem,
                       const LibraryView& library) {
    // The first reason found wins. The library's refusal comes before the module's status, so a
    // file that neither can read gets the library's more specific reason.
    if (!read.problem.empty()) return read.problem;
    if (!blockProblem.empty()) return blockProblem;
    if (library.refusal) return *library.refusal;
    if (read.status == E_OUTOFMEMORY) return "there is not enough memory to read the image";
    if (read.status != S_OK) {
        // A tiled file the module refuses is refused for its tiles' type: the module reads
        // tiles of Group 4 and uncompressed 8-bit data only.
        const std::string type =
            library.tileType ? "tiles of data type " + std::to_string(*library.tileType)
                             : "data type " + std::to_string(library.dataTypeCode.value_or(0));
        // Reached only when the library opened the file, which is what the advice to drop --module
        // rests on.
        return "the module does not read this file (" + type +
               "); ingr-convert reads it without --module";
    }
    // What remains is a good status and a usable block, so the probe alone caused the call.
    return "the probe refuses the file, though the read succeeds";
}

// The cast shows a negative status as its eight hex digits: E_FAIL gives 0x80004005.
std::string StatusCode(QzStatus status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(status));
    return text;
}

// Equal values print once: 300 and 300 give "300", 300 and 200 give "300x200".
std::string Resolution(const ImageFacts& facts) {
    if (facts.xResolution == facts.yResolution) return std::to_string(facts.xResolution);
    return std::to_string(facts.xResolution) + "x" + std::to_string(facts.yResolution);
}

}  // namespace

FileReport MakeFileReport(const std::string& file, const ModuleReadResult& read) {
    FileReport report;
    report.file = file;
    report.probe = read.probe;
    report.status = read.status;
    std::string blockProblem;
    // Without this parse blockProblem stays empty, and WhyRefused passes on to the later reasons.
    if (read.status == S_OK && read.problem.empty()) {
        // Only the header of the block is looked at; its rows are not touched.
        const std::optional<DibImage> image = DibImage::Parse(read.block.Contents(), blockProblem);
        if (image) {
            // The resolution and description come from the module's answer, not from the bitmap
            // header.
            report.image = ImageFacts{image->Width(),   image->Height(),  image->BitsPerPixel(),
                                      read.xResolution, read.yResolution, read.description};
        }
    }
    // Accepted files are asked about too, since their data type is also reported.
    const LibraryView library = AskTheLibrary(file);
    report.dataTypeCode = library.dataTypeCode;
    // A refusal can stand beside an image: a probe other than 1 with a successful read sets both.
    if (report.probe != 1 || report.status != S_OK || !report.image) {
        report.refusal = WhyRefused(read, blockProblem, library);
    }
    return report;
}

std::string FormatReportTable(const std::vector<FileReport>& reports) {
    // Starts at the length of the heading "FILE".
    std::size_t fileWidth = 4;
    for (const FileReport& r : reports) fileWidth = std::max(fileWidth, r.file.size());
    std::string out;
    char line[256];
    auto row = [&](const std::string& file, const std::string& rest) {
        out += file;
        // fileWidth is at least every name's size, so the unsigned subtraction cannot wrap and two
        // or more spaces follow the name.
        out.append(fileWidth + 2 - file.size(), ' ');
        out += rest;
        out += '\n';
    };
    // These column widths must match those of both row formats below.
    std::snprintf(line, sizeof line, "%-5s %-13s %6s %6s %3s %5s %4s  %s", "PROBE", "STATUS",
                  "WIDTH", "HEIGHT", "BPP", "DPI", "TYPE", "DESCRIPTION / WHY REFUSED");
    row("FILE", line);
    for (const FileReport& r : reports) {
        const std::string type = r.dataTypeCode ? std::to_string(*r.dataTypeCode) : "-";
        std::string text;
        if (r.image) {
            text = r.image->description;
            if (r.refusal) text += " (" + *r.refusal + ")";
            std::snprintf(line, sizeof line, "%-5d %-13s %6u %6u %3u %5s %4s  %s", r.probe,
                          StatusName(r.status).c_str(), r.image->width, r.image->height,
                          r.image->bitsPerPixel, Resolution(*r.image).c_str(), type.c_str(),
                          text.c_str());
        } else {
            text = r.refusal.value_or("");
            // The dashes are strings, so %6s stands where the other format has %6u, at the same
            // width.
            std::snprintf(line, sizeof line, "%-5d %-13s %6s %6s %3s %5s %4s  %s", r.probe,
                          StatusName(r.status).c_str(), "-", "-", "-", "-", type.c_str(),
                          text.c_str());
        }
        row(r.file, line);
    }
    return out;
}

std::string FormatReportJson(const std::vector<FileReport>& reports) {
    std::string out = "[";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const FileReport& r = reports[i];
        auto number = [](const auto& value) { return std::to_string(value); };
        // Null when there is no image, which turns all six image fields into null together.
        const ImageFacts* image = r.image ? &*r.image : nullptr;
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + JsonString(r.file);
        out += ", \"probe\": " + number(r.probe);
        out += ", \"status\": " + JsonString(StatusName(r.status));
        out += ", \"statusCode\": " + JsonString(StatusCode(r.status));
        out += ", \"width\": " + (image ? number(image->width) : "null");
        out += ", \"height\": " + (image ? number(image->height) : "null");
        out += ", \"bitsPerPixel\": " + (image ? number(image->bitsPerPixel) : "null");
        out += ", \"xResolution\": " + (image ? number(image->xResolution) : "null");
        out += ", \"yResolution\": " + (image ? number(image->yResolution) : "null");
        out += ", \"description\": " + (image ? JsonString(image->description) : "null");
        out += ", \"dataTypeCode\": " + (r.dataTypeCode ? number(*r.dataTypeCode) : "null");
        out += ", \"refusal\": " + (r.refusal ? JsonString(*r.refusal) : "null");
        out += "}";
    }
    // An empty list gives "[]" on one line.
    out += reports.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace ingrconvert
