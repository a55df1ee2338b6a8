// What the tool tells about one file read with --module: the module's answers (probe,
// status, and on success the size, depth, resolution and description of the image it handed
// back) and, asked of the reader library, the data type and why the module refuses the file.
#ifndef INGR_CONVERT_FILE_REPORT_H
#define INGR_CONVERT_FILE_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModuleRead.h"

namespace ingrconvert {

struct ImageFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bitsPerPixel = 0;
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::string description;
};

struct FileReport {
    std::string file;
    std::int32_t probe = 0;
    QzStatus status = E_FAIL;
    std::optional<ImageFacts> image;            // when the module handed back a usable image
    std::optional<std::uint16_t> dataTypeCode;  // the library's, when it reads the header
    std::optional<std::string> refusal;         // when the probe or the read did not accept it
};

// `read` is what the module answered for `file`; the library is asked about the file too.
FileReport MakeFileReport(const std::string& file, const ModuleReadResult& read);

// A fixed-width table with a header line, one line per file.
std::string FormatReportTable(const std::vector<FileReport>& reports);
// A JSON array with one object per file; absent values are null.
std::string FormatReportJson(const std::vector<FileReport>& reports);

}  // namespace ingrconvert

#endif
