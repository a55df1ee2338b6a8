#include "G4Decoder.h"

#include <algorithm>
#include <cstring>

#include "core/codings/MakeLineDecoder.h"
#include "ingr/BottomUpRows.h"

namespace qz {

bool G4Decoder::Decode(std::int32_t width, std::int32_t lines) {
    // Lines without pixels, or no row to deliver: nothing the decode could do is seen.
    if (width <= 0 || lines <= 0) return true;
    const auto rows = static_cast<std::uint32_t>(std::min(lines, imageHeight));
    // The lists grow as the coded data fills the lines, so that a header's width alone
    // obtains nothing; the coded data is taken as it comes, its damage ending the decode.
    LineOptions options = FilterLineOptions();
    options.memoryFollowsData = true;
    const LineShape shape{24, static_cast<std::uint32_t>(width), rows, false};
    const std::unique_ptr<LineDecoder> decoder =
        MakeLineDecoder(shape, file, workingMemory, options);
    if (decoder == nullptr || !decoder->Ready()) return false;
    // Line k lies in row imageHeight - 1 - k: the first `rows` lines end at the last row.
    const auto stride = static_cast<std::uint32_t>(rowStride);
    std::uint8_t* const firstLinesRows =
        pixelRows + static_cast<std::size_t>(imageHeight - static_cast<std::int32_t>(rows)) * stride;
    rowsDelivered = static_cast<std::int32_t>(DecodeIntoBottomUpRows(
        *decoder, rows, LineBytes(shape), firstLinesRows, stride, true));
    return decoder->Ready();
}

}  // namespace qz
