// The size of a decoded line and the line that shows a fill.
#include "core/codings/LineDecoder.h"

#include <cstdint>
#include <cstring>

#include "core/codings/LineDecoderBase.h"
#include "core/format/DataTypes.h"

namespace qz {

namespace {

// Codes 9 and 24 share the one-bit rules of the functions below, so the fill and the line size
// change together if this set changes.
bool IsBilevel(std::uint16_t code) {
    return code == 9 || code == 24;
}

}  // namespace

std::uint8_t WhiteLineByte(std::uint16_t dataTypeCode) {
    if (IsBilevel(dataTypeCode)) return 0x00;
    const DataTypeTraits* traits = FindDataType(dataTypeCode);
    // A code that FindDataType does not know also ends at 0xFF.
    return traits != nullptr && traits->bitsPerSample > 8 ? 0x00 : 0xFF;
}

void FillLine(std::uint8_t* line, std::size_t bytes, const LineShape& shape, const LineFill& fill) {
    const std::uint16_t value = fill.value_or(WhiteLineByte(shape.dataTypeCode));
    if (bytes == 0) return;
    // Only the lowest bit of the fill counts for bilevel lines, so 2 fills as off.
    if (IsBilevel(shape.dataTypeCode) && shape.bilevelBytes) {
        std::memset(line, (value & 1u) != 0 ? shape.bilevelBytes->on : shape.bilevelBytes->off,
                    bytes);
        return;
    }
    if (IsBilevel(shape.dataTypeCode)) {
        std::memset(line, (value & 1u) != 0 ? 0xFF : 0x00, bytes);
        // Pixels past the width in the last byte of each line stay 0.
        const std::size_t lineBytes = (std::size_t{shape.width} + 7) / 8;
        if ((value & 1u) != 0 && shape.width % 8 != 0 && lineBytes != 0) {
            // Width 13 gives lineBytes 2 and a shift of 3, so the last byte becomes 0xF8: five on
            // pixels and three unused bits. The loop below finds these bytes by counting from
            // `line`, which must therefore stand at the start of a line.
            const auto last = static_cast<std::uint8_t>(0xFFu << (8 - shape.width % 8));
            for (std::size_t end = lineBytes; end <= bytes; end += lineBytes) line[end - 1] = last;
        }
        return;
    }
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    const std::uint32_t sampleBytes = traits != nullptr ? BytesPerSample(*traits) : 0;
    if (sampleBytes == 1) {
        // A fill above 255 is cut to its low byte here, 0x1FF to 0xFF.
        std::memset(line, value & 0xFFu, bytes);
    } else if (sampleBytes == 2 && value != 0) {
        // The value goes in as it lies in memory, in the machine's order, and memcpy asks for no
        // alignment of `line`.
        for (std::size_t at = 0; at + 2 <= bytes; at += 2) std::memcpy(line + at, &value, 2);
    } else {
        std::memset(line, 0, bytes);
    }
}

std::size_t LineBytes(const LineShape& shape) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    if (traits == nullptr || traits->tiled || traits->bands == 0) return 0;
    // Both factors stay below 2^32 and 2^5, so the 64-bit product cannot overflow.
    const bool packed = IsBilevel(shape.dataTypeCode) && !shape.bilevelBytes;
    const std::uint64_t bytes =
        packed ? (std::uint64_t{shape.width} + 7) / 8
               : std::uint64_t{shape.width} * traits->bands * BytesPerSample(*traits);
    // A 0 from here makes MakeDecoderOfType give no decoder. A width of 0 also yields 0, which is
    // why that function handles it first.
    return bytes <= SIZE_MAX ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace qz
