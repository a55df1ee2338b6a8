// ingr_get_damage: the counts of the reads so far and the first damage, in words.
#include <cstdio>

#include "ImageHandle.h"
#include "ingr/ingr.h"

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators will point here
// when a DamageKind is added. A value outside the enumerators reaches the last return and reads as
// no damage.
ingr_damage_kind KindOf(qz::DamageKind kind) {
    switch (kind) {
        case qz::DamageKind::none:
            return INGR_DAMAGE_NONE;
        case qz::DamageKind::endOfData:
            return INGR_DAMAGE_END_OF_DATA;
        case qz::DamageKind::corruptGroup4:
            return INGR_DAMAGE_CORRUPT_GROUP4;
        case qz::DamageKind::corruptRuns:
            return INGR_DAMAGE_CORRUPT_RUNS;
        case qz::DamageKind::badLineHeader:
            return INGR_DAMAGE_BAD_LINE_HEADER;
        case qz::DamageKind::unknownCode:
            return INGR_DAMAGE_UNKNOWN_CODE;
        case qz::DamageKind::badTile:
            return INGR_DAMAGE_BAD_TILE;
        case qz::DamageKind::corruptJpeg:
            return INGR_DAMAGE_CORRUPT_JPEG;
    }
    return INGR_DAMAGE_NONE;
}

// `text` is a reference to the whole array, so sizeof gives 160 and snprintf cuts and terminates
// within it; a plain pointer parameter would make sizeof the size of a pointer. A kind without a
// case writes nothing and leaves the text as the caller set it.
void Describe(const qz::Damage& damage, std::uint32_t lines, char (&text)[160]) {
    const unsigned line = damage.line;
    switch (damage.kind) {
        case qz::DamageKind::none:
            std::snprintf(text, sizeof text, "no damage found");
            break;
        case qz::DamageKind::endOfData:
            std::snprintf(text, sizeof text, "data ends at line %u of %u", line, unsigned{lines});
            break;
        case qz::DamageKind::corruptGroup4:
            std::snprintf(text, sizeof text, "corrupt Group 4 data at line %u", line);
            break;
        case qz::DamageKind::corruptRuns:
            std::snprintf(text, sizeof text, "run lengths that do not fit the line at line %u",
                          line);
            break;
        case qz::DamageKind::badLineHeader:
            std::snprintf(text, sizeof text, "a missing or wrong line header at line %u", line);
            break;
        case qz::DamageKind::unknownCode:
            std::snprintf(text, sizeof text, "a run code of unknown meaning at line %u", line);
            break;
        case qz::DamageKind::badTile:
            std::snprintf(text, sizeof text, "a tile outside the file at line %u", line);
            break;
        case qz::DamageKind::corruptJpeg:
            std::snprintf(text, sizeof text, "corrupt JPEG data at line %u", line);
            break;
    }
}

}  // namespace

extern "C" ingr_status ingr_get_damage(const ingr_image* image, ingr_damage* damage) {
    if (image == nullptr || damage == nullptr) return INGR_INVALID_ARGUMENT;
    // A reference to the handle's running log, so a later call, after more reads, reports higher
    // counts while the first damage stays the same.
    const qz::library::DamageLog& log = image->damage;
    *damage = ingr_damage{};
    damage->kind = KindOf(log.first.kind);
    damage->line = log.first.line;
    damage->lines_decoded = log.linesDecoded;
    damage->lines_read = log.linesRead;
    damage->damaged_tiles = log.damagedTiles;
    // The total is the height from the header, not the number of lines read so far.
    Describe(log.first, image->info.header.numberOfLines, damage->description);
    return INGR_OK;
}
