// TEMPORARY stand-in for the Group 4 tile decoder, so that the module links until the real
// decoder replaces this file. It decodes nothing: every Group 4 tile stays white.
#include "DecodeG4Tile.h"

namespace qz {

bool DecodeG4Tile(ByteStream&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t, std::int32_t, std::uint8_t*, std::int32_t) {
    return true;
}

}  // namespace qz
