// ingr_read_tile: one tile of a tiled image in stored order, clipped to the image, decoded
// straight into the caller's rows, or through one tile's buffer when the flags convert.
#include "CallGuard.h"
#include "ErrorReport.h"
#include "ImageHandle.h"
#include "LineConversion.h"
#include "LinesOfImage.h"
#include "ReadLayout.h"
#include "ingr/ingr.h"

namespace qz::library {

namespace {

ingr_status ReadOneTile(ingr_image& image, std::uint32_t column, std::uint32_t row,
                        std::uint8_t* buffer, std::size_t stride, unsigned flags,
                        ingr_error* error) {
    if (const ReadStatus prepared = PrepareLines(image); prepared != ReadStatus::ok) {
        return FailRead(error, prepared);
    }
    TileReader& reader = image.tiledLines->Reader();
    if (column >= reader.TilesAcross() || row >= reader.TilesDown()) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "tile (%u, %u) is outside the grid of %u x %u tiles", column, row,
                    reader.TilesAcross(), reader.TilesDown());
    }
    const std::uint32_t width = reader.TileWidth(column);
    const std::uint32_t height = reader.TileHeight(row);
    ReadLayout layout;
    if (MakeReadLayout(image.info, flags, width, height, layout) != ReadStatus::ok) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "unknown read flags 0x%x",
                    flags & ~knownReadFlags);
    }
    std::size_t extent;
    if (buffer == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "buffer is null");
    if (stride < layout.rowBytes || !BufferExtent(height, stride, layout.rowBytes, extent)) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "stride %zu does not fit rows of %zu bytes", stride, layout.rowBytes);
    }
    TileDamage found;
    if (layout.conversion == SampleConversion::none) {
        const ReadStatus status = reader.ReadTile(column, row, buffer, stride, found);
        if (status != ReadStatus::ok) return FailRead(error, status);
    } else {
        const std::size_t lineBytes = reader.TileLineBytes(column);
        WorkBuffer<std::uint8_t> tile;
        if (lineBytes != 0 && height > SIZE_MAX / lineBytes) {
            return FailRead(error, ReadStatus::outOfMemory);
        }
        if (!tile.Allocate(lineBytes * height, &image.workingMemory)) {
            return FailRead(error, ReadStatus::outOfMemory);
        }
        const ReadStatus status = reader.ReadTile(column, row, tile.Get(), lineBytes, found);
        if (status != ReadStatus::ok) return FailRead(error, status);
        for (std::uint32_t line = 0; line < height; ++line) {
            ConvertLine(image.info, layout, width, tile.Get() + line * lineBytes,
                        buffer + line * stride);
        }
    }
    NoteTileDamage(found, image.damage);
    return Succeed(error);
}

}  // namespace

}  // namespace qz::library

using namespace qz::library;

extern "C" ingr_status ingr_read_tile(ingr_image* image, uint32_t tile_column, uint32_t tile_row,
                                      void* buffer, size_t stride, unsigned flags,
                                      ingr_error* error) {
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    if (image->info.tileSize == 0) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "the image is not tiled");
    }
    if ((flags & INGR_READ_UPRIGHT) != 0) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "tiles are read in stored order: INGR_READ_UPRIGHT is for ingr_read_image");
    }
    return Guarded(error, [&] {
        return ReadOneTile(*image, tile_column, tile_row, static_cast<std::uint8_t*>(buffer),
                           stride, flags, error);
    });
}
