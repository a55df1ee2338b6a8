#include "LinesOfImage.h"

#include "UntiledLines.h"

namespace qz::library {

namespace {

// A decoder's working memory follows the line's width (Group 4 keeps two lists of changing
// elements, a run-length decoder a line or two); a tiled image adds its row of tiles. The
// fixed part covers small images and the line buffers of a read.
std::uint64_t WorkingMemoryLimit(const RasterInfo& info) {
    constexpr std::uint64_t fixedBytes = std::uint64_t{4} << 20;
    const std::uint64_t widthBytes =
        std::uint64_t{info.header.pixelsPerLine} * 8 * (info.traits->bands == 3 ? 3 : 1);
    return fixedBytes + 64 * widthBytes;
}

}  // namespace

ReadStatus PrepareLines(ingr_image& image) {
    if (image.lines != nullptr) return ReadStatus::ok;
    const RasterInfo& info = image.info;
    image.workingMemory.SetLimit(WorkingMemoryLimit(info));
    if (info.tileSize != 0) return ReadStatus::unsupportedType;  // tiled reads: not yet
    image.lines = MakeCounted<UntiledLines>(*image.file, info, image.workingMemory);
    return image.lines != nullptr ? ReadStatus::ok : ReadStatus::outOfMemory;
}

}  // namespace qz::library
