#include "LineConversion.h"

#include <cstring>

namespace qz::library {

namespace {

bool BitAt(const std::uint8_t* bits, std::uint32_t index) {
    return ((bits[index >> 3] >> (7u - (index & 7u))) & 1u) != 0;
}

void SetBit(std::uint8_t* bits, std::uint32_t index, bool value) {
    const auto mask = static_cast<std::uint8_t>(0x80u >> (index & 7u));
    if (value) {
        bits[index >> 3] = static_cast<std::uint8_t>(bits[index >> 3] | mask);
    } else {
        bits[index >> 3] = static_cast<std::uint8_t>(bits[index >> 3] & ~mask);
    }
}

// An index past the end of the table shows black: the table has no colour for it.
RgbEntry TableColour(const RasterInfo& info, std::uint32_t index) {
    return index < info.colourTable.size() ? info.colourTable[index] : RgbEntry{};
}

void ExpandColours(const RasterInfo& info, std::uint32_t width, const std::uint8_t* decoded,
                   std::uint8_t* rgb) {
    const std::uint8_t bits = info.traits->bitsPerSample;
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t index;
        if (bits == 1) {
            index = BitAt(decoded, x) ? 1u : 0u;
        } else if (bits == 8) {
            index = decoded[x];
        } else {
            std::uint16_t sample;
            std::memcpy(&sample, decoded + 2 * std::size_t{x}, sizeof sample);
            index = sample;
        }
        const RgbEntry colour = TableColour(info, index);
        rgb[3 * std::size_t{x}] = colour.red;
        rgb[3 * std::size_t{x} + 1] = colour.green;
        rgb[3 * std::size_t{x} + 2] = colour.blue;
    }
}

}  // namespace

void ConvertLine(const RasterInfo& info, const ReadLayout& layout, std::uint32_t width,
                 const std::uint8_t* decoded, std::uint8_t* converted) {
    switch (layout.conversion) {
        case SampleConversion::none:
            break;
        case SampleConversion::bilevelBytes:
            for (std::uint32_t x = 0; x < width; ++x) converted[x] = BitAt(decoded, x) ? 1 : 0;
            break;
        case SampleConversion::colourExpansion:
            ExpandColours(info, width, decoded, converted);
            break;
    }
}

void PlaceLine(const ReadLayout& layout, std::uint32_t storedWidth, std::uint32_t storedHeight,
               std::uint32_t line, const std::uint8_t* pixels, std::uint8_t* buffer,
               std::size_t stride) {
    const Placement& placement = layout.placement;
    const std::uint32_t lineSlot = placement.linesReversed ? storedHeight - 1 - line : line;
    const std::size_t pixelBytes = std::size_t{layout.bands} * layout.bytesPerSample;
    const auto sampleSlot = [&](std::uint32_t x) {
        return placement.samplesReversed ? storedWidth - 1 - x : x;
    };
    if (!placement.turned) {
        std::uint8_t* row = buffer + lineSlot * stride;
        if (!placement.samplesReversed) {
            std::memcpy(row, pixels, layout.rowBytes);
        } else if (layout.packedBits) {
            std::memset(row, 0, layout.rowBytes);
            for (std::uint32_t x = 0; x < storedWidth; ++x) {
                SetBit(row, sampleSlot(x), BitAt(pixels, x));
            }
        } else {
            for (std::uint32_t x = 0; x < storedWidth; ++x) {
                std::memcpy(row + sampleSlot(x) * pixelBytes, pixels + x * pixelBytes, pixelBytes);
            }
        }
        return;
    }
    // A turned line is one column: sample x goes to row sampleSlot(x), column lineSlot. A
    // pixel is a few bytes here, written in place rather than through a call per pixel: the
    // turn of a large image is one such write for each of its pixels.
    if (layout.packedBits) {
        for (std::uint32_t x = 0; x < storedWidth; ++x) {
            SetBit(buffer + sampleSlot(x) * stride, lineSlot, BitAt(pixels, x));
        }
        return;
    }
    std::uint8_t* const column = buffer + lineSlot * pixelBytes;
    const std::uint8_t* pixel = pixels;
    for (std::uint32_t x = 0; x < storedWidth; ++x, pixel += pixelBytes) {
        std::uint8_t* const target = column + sampleSlot(x) * stride;
        for (std::size_t byte = 0; byte < pixelBytes; ++byte) target[byte] = pixel[byte];
    }
}

}  // namespace qz::library
