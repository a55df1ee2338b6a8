#include "LinesOfImage.h"

#include <algorithm>

#include "TiledLines.h"
#include "UntiledLines.h"

namespace qz::library {

namespace {

// A decoder's working memory follows the line's width (Group 4 keeps lists of changing
// elements, a run-length decoder a line or two); a tiled image adds its band of one tile
// row and each worker thread's tile line and decoder. The fixed part covers small images.
std::uint64_t WorkingMemoryLimit(const RasterInfo& info) {
    constexpr std::uint64_t fixedBytes = std::uint64_t{16} << 20;
    const std::uint64_t widthBytes = std::uint64_t{info.header.pixelsPerLine} * 8 * 3;
    const std::uint64_t bandBytes = widthBytes * std::min(info.tileSize, info.header.numberOfLines);
    return fixedBytes + 64 * widthBytes + 2 * bandBytes;
}

}  // namespace

ReadStatus PrepareLines(ingr_image& image) {
    if (image.lines != nullptr) return ReadStatus::ok;
    const RasterInfo& info = image.info;
    image.workingMemory.SetLimit(WorkingMemoryLimit(info));
    if (info.tileSize == 0) {
        image.lines = MakeCounted<UntiledLines>(image.workingMemory.Allocator(), *image.file, info,
                                                image.workingMemory);
        return image.lines != nullptr ? ReadStatus::ok : ReadStatus::outOfMemory;
    }
    auto tiled = MakeCounted<TiledLines>(image.workingMemory.Allocator(), *image.file, info,
                                         image.workingMemory);
    if (tiled == nullptr) return ReadStatus::outOfMemory;
    // The header checks passed at open: the grid opens unless the tiles' type has no reader.
    if (const HeaderRefusal refusal = tiled->Open(); refusal.status != ReadStatus::ok) {
        return refusal.status;
    }
    image.tiledLines = tiled.get();
    image.lines = std::move(tiled);
    return ReadStatus::ok;
}

}  // namespace qz::library
