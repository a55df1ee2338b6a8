// What the tool tells about files through the reader library:
// - --info: everything the header knows (type and tile type, size, bands and sample format,
//   resolution, orientation in words, colour table, matrix and where it places the upright
//   picture, minimum and maximum). It decodes nothing, so damage is "not checked": --check
//   decodes.
// - --check: every file decoded, nothing written; clean, damaged and how, or refused and why.
#ifndef INGR_CONVERT_LIBRARY_REPORT_H
#define INGR_CONVERT_LIBRARY_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryImage.h"

namespace ingrconvert {

struct LibraryFileReport {
    std::string file;
    std::optional<ingr_info> info;  // when the library reads the header
    std::vector<ingr_rgb> colourTable;
    ingr_error refusal{};  // when it does not
    bool checked = false;  // decoded (--check)
    ingr_damage damage{};  // when checked
    std::string problem;   // a read that failed outright while checking
    ingr_georef_status georef = INGR_GEOREF_NONE;
    double uprightMap[6] = {};  // the upright picture's geotransform when georef is OK
};

// The header only, checked against `limits` (0: the library's own).
LibraryFileReport InspectFile(const std::string& file, const ingr_limits& limits);
// The header, then every row decoded in stored order and thrown away.
LibraryFileReport CheckFile(const std::string& file, const ingr_limits& limits);

enum class CheckResult { clean, damaged, refused };
CheckResult ResultOf(const LibraryFileReport& report);

// --info: a block of lines per file; --info --json: an array of objects.
std::string FormatInfoText(const std::vector<LibraryFileReport>& reports);
std::string FormatInfoJson(const std::vector<LibraryFileReport>& reports);
// --check: one line per file; with --json an array of objects.
std::string FormatCheckText(const std::vector<LibraryFileReport>& reports);
std::string FormatCheckJson(const std::vector<LibraryFileReport>& reports);

}  // namespace ingrconvert

#endif
