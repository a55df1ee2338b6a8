/*
 * Picks the sample value for pixels without data from the image's type alone, or from its colour
 * table when the samples are indices into it, in which case the table is searched for the entry
 * nearest white.
 */
#include "FillValue.h"

#include <algorithm>

namespace qz::library {

bool SamplesIndexColourTable(const RasterInfo& info) {
    const DataTypeTraits& traits = *info.traits;
    return !info.colourTable.empty() && traits.bands == 1 &&
           traits.sampleFormat == SampleFormat::unsignedInteger && traits.bitsPerSample <= 16;
}

FillValue FillValueOf(const RasterInfo& info) {
    const DataTypeTraits& traits = *info.traits;
    if (SamplesIndexColourTable(info)) {
        // Entries past what the samples can hold are never shown.
        const std::size_t reachable = std::size_t{1} << traits.bitsPerSample;
        // With 1-bit samples and a table of 256 entries, only entries 0 and 1 are searched.
        const std::size_t entries = std::min(info.colourTable.size(), reachable);
        std::size_t nearest = 0;
        int nearestDistance = -1;
        for (std::size_t i = 0; i < entries; ++i) {
            const RgbEntry& entry = info.colourTable[i];
            const int r = 255 - entry.red, g = 255 - entry.green, b = 255 - entry.blue;
            const int distance = r * r + g * g + b * b;
            // The negative start lets the first entry in; the strict comparison keeps the lowest
            // index among equals.
            if (nearestDistance < 0 || distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
        return {static_cast<std::uint16_t>(nearest), true};
    }
    if (traits.bitsPerSample == 1) return {0, true};
    if (traits.bitsPerSample == 8) return {255, true};
    return {0, false};
}

}  // namespace qz::library
