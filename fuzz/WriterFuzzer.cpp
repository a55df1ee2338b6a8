// Fuzz target for the writer: what the reader library reads from the input (the stored
// samples, damage included, as they come out) is written again as the same data type, tile
// type and size, colour table and matrix, into memory through the writer's callbacks; the
// written file must open, tell the same header fields and read back to the very same
// samples, undamaged. A difference aborts, so that libFuzzer keeps the input.
//
// Images are kept to 4 MiB as stored, and tiled ones to 65536 tiles, so that each input
// costs little: the coders' paths do not grow with the size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ingr/ingr.h"

namespace {

constexpr std::uint64_t harnessImageBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t harnessReadBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t harnessTiles = 1u << 16;

struct Output {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

int WriteBytes(void* context, const void* data, size_t size) {
    auto* out = static_cast<Output*>(context);
    if (out->bytes.size() < out->position + size) out->bytes.resize(out->position + size);
    std::memcpy(out->bytes.data() + out->position, data, size);
    out->position += size;
    return 0;
}

int SeekTo(void* context, uint64_t offset) {
    static_cast<Output*>(context)->position = static_cast<std::size_t>(offset);
    return 0;
}

[[noreturn]] void Differs(const char* what) {
    std::fprintf(stderr, "written file differs from what was read: %s\n", what);
    std::abort();
}

struct Read {
    ingr_info info{};
    std::vector<ingr_rgb> table;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> pixels;
};

// The whole image in stored order; false when it is refused or too large for the harness.
bool ReadWhole(const std::uint8_t* data, std::size_t size, Read& read) {
    ingr_limits limits;
    ingr_default_limits(&limits);
    limits.max_image_bytes = harnessImageBytes;
    ingr_image* image = nullptr;
    if (ingr_open_memory(data, size, &limits, &image, nullptr) != INGR_OK) return false;
    ingr_get_info(image, &read.info);
    read.table.resize(ingr_get_colour_table(image, nullptr, 0));
    ingr_get_colour_table(image, read.table.data(), static_cast<std::uint32_t>(read.table.size()));
    bool ok =
        ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &read.rowBytes) == INGR_OK &&
        read.rowBytes != 0 && read.info.height <= harnessReadBytes / read.rowBytes;
    if (ok) {
        read.pixels.resize(read.rowBytes * read.info.height);
        ok = ingr_read_image(image, read.pixels.data(), read.rowBytes, 0, nullptr) == INGR_OK;
    }
    ingr_close(image);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read first;
    if (!ReadWhole(data, size, first)) return 0;
    const ingr_info& info = first.info;
    // JPEG tiles are lossy: written again, they would not read back equal.
    if (info.tile_type >= 30 && info.tile_type <= 32) return 0;
    // Every tile costs a directory entry and a few dozen bytes at least: a grid of tiny
    // tiles over a large picture would only repeat the same paths for longer.
    if (info.tile_size != 0 && std::uint64_t{(info.width + info.tile_size - 1) / info.tile_size} *
                                       ((info.height + info.tile_size - 1) / info.tile_size) >
                                   harnessTiles)
        return 0;

    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = info.data_type;
    picture.tile_type = info.tile_type;
    picture.tile_size = info.tile_size;
    picture.width = info.width;
    picture.height = info.height;
    picture.orientation = info.orientation >= 1 && info.orientation <= 7 ? info.orientation : 4;
    picture.device_resolution = info.device_resolution;
    picture.has_matrix = 1;
    std::memcpy(picture.matrix, info.matrix, sizeof picture.matrix);
    picture.has_min_max = info.has_min_max;
    picture.minimum = info.minimum;
    picture.maximum = info.maximum;
    // A table longer than a header holds is not written (the pixels do not depend on it).
    if (first.table.size() <= 3968) {
        picture.colour_table = first.table.data();
        picture.colour_entries = static_cast<std::uint32_t>(first.table.size());
    }

    Output out;
    const ingr_write_callbacks callbacks{&out, WriteBytes, SeekTo, nullptr};
    ingr_writer* writer = nullptr;
    ingr_error error{};
    if (ingr_create_callbacks(&callbacks, &picture, &writer, &error) != INGR_OK) {
        std::fprintf(stderr, "%s\n", error.message);
        Differs("the writer refuses the picture");
    }
    const ingr_status rows =
        ingr_write_rows(writer, info.height, first.pixels.data(), first.rowBytes, 0, &error);
    if (rows != INGR_OK) ingr_abandon(writer);
    if (rows != INGR_OK || ingr_finish(writer, &error) != INGR_OK) {
        std::fprintf(stderr, "%s\n", error.message);
        Differs("the writer fails");
    }

    Read second;
    if (!ReadWhole(out.bytes.data(), out.bytes.size(), second)) Differs("it does not open");
    const ingr_info& again = second.info;
    if (again.data_type != info.data_type || again.tile_type != info.tile_type ||
        again.tile_size != info.tile_size || again.width != info.width ||
        again.height != info.height || again.version != 3)
        Differs("header fields");
    if (std::memcmp(again.matrix, info.matrix, sizeof info.matrix) != 0) Differs("the matrix");
    if (picture.colour_entries != 0 && (second.table.size() != first.table.size() ||
                                        std::memcmp(second.table.data(), first.table.data(),
                                                    first.table.size() * sizeof(ingr_rgb)) != 0))
        Differs("the colour table");
    if (second.pixels != first.pixels) Differs("the samples");
    return 0;
}
