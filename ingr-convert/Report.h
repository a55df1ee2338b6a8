// What the tool tells about files, from one set of facts per file (FileReport): what the
// reader library makes of the file, and with --module what the module answered for it.
// - --info: everything the header knows (type and tile type, size, bands and sample format,
//   resolution, orientation in words, colour table, matrix and where it places the upright
//   picture, minimum and maximum). It decodes nothing, so damage is "not checked": --check
//   decodes.
// - --check: every file decoded, nothing written; clean, damaged and how, or refused and why.
// - --module --info: the module's answers (probe, status, and on success the size, depth,
//   resolution and description of the image it handed back), with the data type and why
//   the module refuses the file taken from the library's facts.
#ifndef INGR_CONVERT_REPORT_H
#define INGR_CONVERT_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryImage.h"
#include "ModuleRead.h"

namespace ingrconvert {

// The image the module handed back, when the tool can use it.
struct ModuleImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bitsPerPixel = 0;
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::string description;
};

struct ModuleFacts {
    std::int32_t probe = 0;
    QzStatus status = E_FAIL;
    std::optional<ModuleImage> image;
    std::optional<std::string> refusal;  // when the probe or the read did not accept it
};

struct FileReport {
    std::string file;
    // The library's facts.
    std::optional<ingr_info> info;  // when the library reads the header
    std::vector<ingr_rgb> colourTable;
    ingr_error refusal{};  // when it does not
    bool checked = false;  // decoded (--check)
    ingr_damage damage{};  // when checked
    std::string problem;   // a read that failed outright while checking
    ingr_georef_status georef = INGR_GEOREF_NONE;
    double uprightMap[6] = {};  // the upright picture's geotransform when georef is OK
    // The module's answers, with --module.
    std::optional<ModuleFacts> module;
};

// The header only, checked against `limits` (0: the library's own).
FileReport InspectFile(const std::string& file, const ingr_limits& limits);
// The header, then every row decoded in stored order and thrown away.
FileReport CheckFile(const std::string& file, const ingr_limits& limits);
// The header as the library reads it with its own limits, and `read`, what the module
// answered for `file`.
FileReport InspectWithModule(const std::string& file, const ModuleReadResult& read);

// The data type as the library reads it, also of a file refused for its type.
std::optional<std::uint16_t> DataTypeCode(const FileReport& report);

enum class CheckResult { clean, damaged, refused };
CheckResult ResultOf(const FileReport& report);

// --info: a block of lines per file; --info --json: an array of objects.
std::string FormatInfoText(const std::vector<FileReport>& reports);
std::string FormatInfoJson(const std::vector<FileReport>& reports);
// --check: one line per file; with --json an array of objects.
std::string FormatCheckText(const std::vector<FileReport>& reports);
std::string FormatCheckJson(const std::vector<FileReport>& reports);
// --module --info: a fixed-width table with a header line, one line per file; with --json
// an array of objects, absent values null.
std::string FormatModuleTable(const std::vector<FileReport>& reports);
std::string FormatModuleJson(const std::vector<FileReport>& reports);

}  // namespace ingrconvert

#endif
