// The tiled branch of the read (data type 65): the second header block, the tile directory,
// one bitmap for the whole image, the tiles placed into it and, when the header's scan-line
// orientation asks for it, the bitmap turned by a quarter turn.
#ifndef QZ_TILES_TYPE65_TILES_H
#define QZ_TILES_TYPE65_TILES_H

#include "ReadContext.h"
#include "core/format/ReadStatus.h"

namespace qz {

// Called with the file standing just behind header block 1. ok with the finished bitmap,
// unlocked, in `context.bitmap`; unsupportedType for tiles that are neither Group 4 nor
// uncompressed; badHeader for a tile size of 0 or a grid whose entry table would not fit
// in 32 bits; outOfMemory when the bitmap, the entry table, a tile's working memory or the
// turned bitmap cannot be obtained. On a failure `context.bitmap` may still hold a block; the
// context frees it.
ReadStatus ReadType65Tiles(ReadContext& context);

}  // namespace qz

#endif
