// The format probe: does the read handle this file? Decides from header block 1 and, for a
// tiled file, the first 128 bytes of its tile directory.
#ifndef QZ_INGR_PROBE_H
#define QZ_INGR_PROBE_H

#include "core/platform/ByteStream.h"

namespace qz {

// `file` stands at its start. True for a readable Intergraph raster.
bool ProbeIngrFile(ByteStream& file);

}  // namespace qz

#endif
