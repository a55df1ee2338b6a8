// What the reads of one handle found: how many lines they delivered, how many of those came
// whole from the file's bytes, and the first damage, placed on the image's stored lines.
#ifndef INGR_LIBRARY_DAMAGE_LOG_H
#define INGR_LIBRARY_DAMAGE_LOG_H

#include <cstdint>

#include "core/codings/LineDecoder.h"

namespace qz::library {

struct DamageLog {
    Damage first;  // line: the stored image line
    std::uint32_t linesDecoded = 0;
    std::uint32_t linesRead = 0;
    std::uint32_t damagedTiles = 0;

    // Counts one line delivered to the caller; the counts stop at their largest value.
    void NoteLine(bool whole) {
        if (linesRead != UINT32_MAX) ++linesRead;
        if (whole && linesDecoded != UINT32_MAX) ++linesDecoded;
    }
    // Keeps `damage` when it is the first.
    void Note(const Damage& damage) {
        if (first.kind == DamageKind::none) first = damage;
    }
};

}  // namespace qz::library

#endif
