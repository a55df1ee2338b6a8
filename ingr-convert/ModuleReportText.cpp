// The words of --module --info, as a table and in JSON.
#include <algorithm>
#include <cstdio>

#include "JsonText.h"
#include "Report.h"

namespace ingrconvert {

namespace {

// The cast to unsigned makes a negative status print as its 32-bit pattern: E_FAIL gives
// "0x80004005". That is ten characters and a terminator, so 16 bytes are enough.
std::string StatusCode(QzStatus status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(status));
    return text;
}

// One number when both directions agree, otherwise both: 300 and 300 give "300", 300 and 600 give
// "300x600".
std::string ResolutionText(const ModuleImage& facts) {
    if (facts.xResolution == facts.yResolution) return std::to_string(facts.xResolution);
    return std::to_string(facts.xResolution) + "x" + std::to_string(facts.yResolution);
}

}  // namespace

// Works in two passes: the first finds the widest file name, the second formats each report into
// `line` and lets `row` put the padded name before it.
std::string FormatModuleTable(const std::vector<FileReport>& reports) {
    // Starts at 4, the length of the heading "FILE", so the padding count in `row` cannot fall
    // below 2 even when the list is empty or its names are shorter. Widths are counted in bytes of
    // UTF-8.
    std::size_t fileWidth = 4;
    for (const FileReport& r : reports) fileWidth = std::max(fileWidth, r.file.size());
    std::string out;
    // Holds a row without its file name. snprintf stops at 255 characters, and as the description
    // comes last, it is the part that gets shortened; the name is appended separately at full
    // length.
    char line[256];
    auto row = [&](const std::string& file, const std::string& rest) {
        out += file;
        out.append(fileWidth + 2 - file.size(), ' ');
        out += rest;
        out += '\n';
    };
    std::snprintf(line, sizeof line, "%-5s %-13s %6s %6s %3s %5s %4s  %s", "PROBE", "STATUS",
                  "WIDTH", "HEIGHT", "BPP", "DPI", "TYPE", "DESCRIPTION / WHY REFUSED");
    row("FILE", line);
    for (const FileReport& r : reports) {
        // A report without module facts still gets a row, filled from the defaults of ModuleFacts.
        const ModuleFacts m = r.module.value_or(ModuleFacts{});
        const std::optional<std::uint16_t> code = DataTypeCode(r);
        const std::string type = code ? std::to_string(*code) : "-";
        std::string text;
        if (m.image) {
            text = m.image->description;
            // An image and a refusal can both be present; the refusal then follows the description
            // in brackets.
            if (m.refusal) text += " (" + *m.refusal + ")";
            std::snprintf(line, sizeof line, "%-5d %-13s %6u %6u %3u %5s %4s  %s", m.probe,
                          StatusName(m.status).c_str(), m.image->width, m.image->height,
                          m.image->bitsPerPixel, ResolutionText(*m.image).c_str(), type.c_str(),
                          text.c_str());
        } else {
            text = m.refusal.value_or("");
            // The column widths must match those of the heading and of the row above; only the
            // conversions differ, since dashes stand where there are no numbers.
            std::snprintf(line, sizeof line, "%-5d %-13s %6s %6s %3s %5s %4s  %s", m.probe,
                          StatusName(m.status).c_str(), "-", "-", "-", "-", type.c_str(),
                          text.c_str());
        }
        row(r.file, line);
    }
    return out;
}

std::string FormatModuleJson(const std::vector<FileReport>& reports) {
    std::string out = "[";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const FileReport& r = reports[i];
        const ModuleFacts m = r.module.value_or(ModuleFacts{});
        const std::optional<std::uint16_t> code = DataTypeCode(r);
        auto number = [](const auto& value) { return std::to_string(value); };
        // Points into the local copy `m`, so it is valid only within this turn of the loop.
        const ModuleImage* image = m.image ? &*m.image : nullptr;
        // The separator is written before an object, not after it, so no comma trails the last
        // one.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + JsonString(r.file);
        out += ", \"probe\": " + number(m.probe);
        out += ", \"status\": " + JsonString(StatusName(m.status));
        out += ", \"statusCode\": " + JsonString(StatusCode(m.status));
        out += ", \"width\": " + (image ? number(image->width) : "null");
        out += ", \"height\": " + (image ? number(image->height) : "null");
        out += ", \"bitsPerPixel\": " + (image ? number(image->bitsPerPixel) : "null");
        out += ", \"xResolution\": " + (image ? number(image->xResolution) : "null");
        out += ", \"yResolution\": " + (image ? number(image->yResolution) : "null");
        out += ", \"description\": " + (image ? JsonString(image->description) : "null");
        out += ", \"dataTypeCode\": " + (code ? number(*code) : "null");
        out += ", \"refusal\": " + (m.refusal ? JsonString(*m.refusal) : "null");
        out += "}";
    }
    // An empty list comes out as "[]" on one line.
    out += reports.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace ingrconvert
