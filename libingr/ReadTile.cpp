// ingr_read_tile: one tile of a tiled image in stored order, clipped to the image.
#include "CallGuard.h"
#include "ErrorReport.h"
#include "ImageHandle.h"
#include "ingr/ingr.h"

using namespace qz::library;

extern "C" ingr_status ingr_read_tile(ingr_image* image, uint32_t tile_column, uint32_t tile_row,
                                      void* buffer, size_t stride, unsigned flags,
                                      ingr_error* error) {
    // Comes before the tile size is looked at, since that is read through the handle.
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    static_cast<void>(tile_column);
    static_cast<void>(tile_row);
    static_cast<void>(buffer);
    static_cast<void>(stride);
    static_cast<void>(flags);
    // A tile size of 0 marks an untiled image. It gets its own status, so a caller can tell an
    // unsuitable image from a kind of read that is not supported.
    if (image->info.tileSize == 0) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "the image is not tiled");
    }
    return Fail(error, INGR_UNSUPPORTED_TYPE, nullptr, "tile reads are not available yet");
}
