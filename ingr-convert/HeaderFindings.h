// The tool's own look at an Intergraph header, to say why the module refuses a file. It
// makes the same tests as the module, in the same order, on header block 1 (header type
// 0x0908 at byte 0, words to follow at byte 2 with low byte 0xFE, data type at byte 4,
// width and lines at 184 and 188) and, for tiled files, on the 128-byte tile directory at
// the data offset (ids 1 and 7 at bytes 0 and 2, tile data type at 18, tile size at 120).
// All values are little-endian.
#ifndef INGR_CONVERT_HEADER_FINDINGS_H
#define INGR_CONVERT_HEADER_FINDINGS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ingrconvert {

struct HeaderFindings {
    std::optional<std::uint16_t> dataTypeCode;  // when the file is an Intergraph raster
    std::optional<std::string> refusal;         // the first test that the header fails
};

// `start` holds the first bytes of the file (at least header block 1 when the file is that
// long), `fileSize` the file's length, and `tileDirectory` the 128 bytes at the data
// offset, or fewer when the file ends sooner.
HeaderFindings FindingsFromHeaderBytes(const std::vector<std::uint8_t>& start,
                                       std::uint64_t fileSize,
                                       const std::vector<std::uint8_t>& tileDirectory);

// Reads what FindingsFromHeaderBytes needs from the file; a file that cannot be opened is
// refused with the system's reason, and anything but a regular file (a FIFO, a device, a
// folder) is refused at once, without waiting on it.
HeaderFindings ReadHeaderFindings(const std::filesystem::path& path);

}  // namespace ingrconvert

#endif
