// Everything the header blocks of an Intergraph raster tell (block 1 at offset 0, block 2
// at 512, the colour table behind them, the tile directory at the data offset), and the
// checks that decide whether a file can be read. The filter module and the reader library
// both take their header checks from here.
#ifndef QZ_INGR_RASTER_INFO_H
#define QZ_INGR_RASTER_INFO_H

#include <cstdint>
#include <vector>

#include "core/platform/ByteStream.h"
#include "core/format/DataTypes.h"
#include "core/format/IngrHeader.h"
#include "core/format/ReadStatus.h"

namespace qz {

struct RgbEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
};

struct RasterInfo {
    IngrHeader header;                       // the fields the filter module reads
    std::uint64_t dataOffset = 0;            // of the raster data, or of the tile directory
    std::uint16_t tileDataTypeCode = 0;      // tiled files; otherwise the header's code
    std::uint32_t tileSize = 0;              // tiled files; otherwise 0
    std::uint32_t tileDirectoryWords = 0;    // tiled files: directory is 8 + 2 * this bytes
    const DataTypeTraits* traits = nullptr;  // of the data (the tiles' type when tiled)
    std::uint64_t storedImageBytes = 0;      // width x height x bands x bits, in bytes
    bool lineHeaders = false;                // byte 195: every line starts with a line header
    std::uint8_t version = 0;                // byte 511
    double matrix[16] = {};                  // byte 56, row-major
    bool matrixSet = false;                  // neither all zeros nor the identity
    double minimum = 0, maximum = 0;         // bytes 492 and 500, in the sample type
    bool minMaxSet = false;
    std::uint16_t colourTableType = 0;          // 0 none, 1 IGDS, 2 Environ-V
    std::uint32_t declaredColourEntries = 0;    // as block 2 says; colourTable may hold fewer
    std::vector<RgbEntry> colourTable;          // as read from behind header block 2
    std::uint32_t applicationPacketOffset = 0;  // block 2, bytes 28 and 32
    std::uint32_t applicationPacketLength = 0;
    double dotsPerInch = 0;  // 0 when the header gives no resolution
    // JPEG tiles: the quality of the application packet, or defaultJpegQuality without one.
    std::uint16_t jpegQuality = 0;
    bool jpegQualityStored = false;
};

// The limits a reader sets on a header before anything is allocated. Taken as they are: a
// face whose callers pass 0 for "the default" puts the default in first.
struct HeaderLimits {
    std::uint32_t maxWidth = 1u << 20;
    std::uint32_t maxHeight = 1u << 20;
    std::uint64_t maxImageBytes = std::uint64_t{1} << 36;
};

// Reads and checks the header of `file` (standing anywhere; it is left anywhere). On ok
// `info` holds every field; otherwise the refusal says why, and `info` holds what was read
// up to the refusal. Reads at most the header blocks, the colour table and the tile
// directory's fixed part, and allocates no more than the colour table the header holds.
HeaderRefusal ReadRasterInfo(ByteStream& file, const HeaderLimits& limits, RasterInfo& info);

}  // namespace qz

#endif
