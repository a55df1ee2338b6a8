// The data types that the filter reads: files of types 2, 9, 24, 27 and 65, and in a tiled
// (65) file tiles of types 2 and 24. Its probe, its read and its tiled branch all ask here.
#ifndef QZ_MODULE_DATA_TYPES_H
#define QZ_MODULE_DATA_TYPES_H

#include <cstdint>

namespace qz {

inline bool ModuleReadsDataType(std::uint16_t code) {
    return code == 2 || code == 9 || code == 24 || code == 27 || code == 65;
}

inline bool ModuleReadsTileType(std::uint16_t code) {
    return code == 2 || code == 24;
}

}  // namespace qz

#endif
