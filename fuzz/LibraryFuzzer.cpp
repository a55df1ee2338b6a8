// Fuzz target for the reader library, through its C API as a host uses it: open from
// memory, everything the header tells, then every row in stored order in bands (as bytes and
// as packed bits), every tile, and the whole image upright with the colour table applied.
// Every byte a read hands back is read, so that the sanitizers see it.
//
// Limits keep an image at 64 MiB as stored, so that every header up to that reaches the
// reads. What one way of reading delivers is kept at 64 MiB too: a bilevel image of 64 MiB
// is 512 million pixels, half a gigabyte as bytes and three times that as colours, whose
// reads would only repeat the same paths for longer. For the same reason a grid of more than
// 4096 tiles is read along its edges only (first and last tile rows and columns), where tiles
// are clipped and the directory's entries begin and end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ReadEveryByte.h"
#include "ingr/ingr.h"

namespace {

constexpr std::uint64_t harnessImageBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t harnessReadBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t harnessWholeGridTiles = 4096;
constexpr std::uint32_t bandRows = 16;

// The rows' bytes of a read with `flags`, when the whole of it stays within the harness's
// bound; 0 otherwise.
std::size_t BoundedRowBytes(ingr_image* image, unsigned flags, std::uint32_t* height) {
    std::uint32_t rows = 0;
    std::size_t rowBytes = 0;
    if (ingr_get_layout(image, flags, nullptr, &rows, nullptr, nullptr, &rowBytes) != INGR_OK ||
        rowBytes == 0 || rows > harnessReadBytes / rowBytes) {
        return 0;
    }
    if (height != nullptr) *height = rows;
    return rowBytes;
}

void ReadAllRows(ingr_image* image, const ingr_info& info, unsigned flags) {
    const std::size_t rowBytes = BoundedRowBytes(image, flags, nullptr);
    if (rowBytes == 0) return;
    std::vector<std::uint8_t> band(rowBytes * bandRows);
    for (std::uint32_t first = 0; first < info.height; first += bandRows) {
        const std::uint32_t rows = info.height - first < bandRows ? info.height - first : bandRows;
        if (ingr_read_rows(image, first, rows, band.data(), rowBytes, flags, nullptr) != INGR_OK) {
            return;
        }
        qzfuzz::ReadEveryByte(band.data(), rowBytes * rows);
    }
}

// Reads tile (column, row) and every byte it delivers: its clipped rows only.
bool ReadOneTile(ingr_image* image, const ingr_info& info, std::uint64_t column, std::uint64_t row,
                 std::size_t pixelBytes, std::uint8_t* tile, std::size_t rowBytes) {
    if (ingr_read_tile(image, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row),
                       tile, rowBytes, 0, nullptr) != INGR_OK) {
        return false;
    }
    const std::uint64_t size = info.tile_size;
    const std::uint64_t width = std::min<std::uint64_t>(size, info.width - column * size);
    const std::uint64_t height = std::min<std::uint64_t>(size, info.height - row * size);
    for (std::uint64_t line = 0; line < height; ++line) {
        qzfuzz::ReadEveryByte(tile + static_cast<std::size_t>(line) * rowBytes,
                              static_cast<std::size_t>(width) * pixelBytes);
    }
    return true;
}

void ReadAllTiles(ingr_image* image, const ingr_info& info) {
    if (info.tile_size == 0) return;
    std::uint32_t bands = 0;
    std::uint32_t sampleBytes = 0;
    std::size_t rowBytes = 0;
    if (ingr_get_layout(image, 0, nullptr, nullptr, &bands, &sampleBytes, &rowBytes) != INGR_OK) {
        return;
    }
    // Edge tiles are clipped, so a tile's rows fit in the image's rows.
    const std::uint64_t tileRows = info.tile_size < info.height ? info.tile_size : info.height;
    if (rowBytes == 0 || tileRows > harnessReadBytes / rowBytes) return;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileRows * rowBytes));
    const std::size_t pixelBytes = std::size_t{bands} * sampleBytes;
    const std::uint64_t size = info.tile_size;
    const std::uint64_t columns = (std::uint64_t{info.width} + size - 1) / size;
    const std::uint64_t rows = (std::uint64_t{info.height} + size - 1) / size;
    const bool edgesOnly = columns * rows > harnessWholeGridTiles;
    for (std::uint64_t row = 0; row < rows; ++row) {
        const bool edgeRow = row == 0 || row + 1 == rows;
        for (std::uint64_t column = 0; column < columns; ++column) {
            if (edgesOnly && !edgeRow && column != 0) {
                // Straight to the last column, which is the row's other edge.
                if (column + 1 < columns) column = columns - 1;
            }
            if (!ReadOneTile(image, info, column, row, pixelBytes, tile.data(), rowBytes)) return;
        }
    }
}

void ReadUpright(ingr_image* image) {
    const unsigned flags = INGR_READ_UPRIGHT | INGR_READ_EXPAND_COLOURS;
    std::uint32_t height = 0;
    const std::size_t rowBytes = BoundedRowBytes(image, flags, &height);
    if (rowBytes == 0) return;
    std::vector<std::uint8_t> picture(rowBytes * height);
    if (ingr_read_image(image, picture.data(), rowBytes, flags, nullptr) == INGR_OK) {
        qzfuzz::ReadEveryByte(picture.data(), picture.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ingr_limits limits;
    ingr_default_limits(&limits);
    limits.max_image_bytes = harnessImageBytes;
    ingr_image* image = nullptr;
    ingr_error error;
    if (ingr_open_memory(data, size, &limits, &image, &error) != INGR_OK) return 0;

    ingr_info info;
    if (ingr_get_info(image, &info) == INGR_OK) {
        std::vector<ingr_rgb> table(info.colour_entries < 4096 ? info.colour_entries : 4096);
        static_cast<void>(
            ingr_get_colour_table(image, table.data(), static_cast<std::uint32_t>(table.size())));
        static_cast<void>(ingr_orientation_text(info.orientation));
        ReadAllRows(image, info, 0);
        ReadAllRows(image, info, INGR_READ_PACKED_BITS);
        ReadAllTiles(image, info);
        ReadUpright(image);
    }
    ingr_damage damage;
    static_cast<void>(ingr_get_damage(image, &damage));
    ingr_close(image);
    return 0;
}
