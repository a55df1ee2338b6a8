// What the header knows, as the C interface gives it: ingr_get_info, the colour table, the
// orientation in words, the status texts and the version.
#include <algorithm>
#include <cstring>

#include "CallGuard.h"
#include "FillValue.h"
#include "ImageHandle.h"
#include "Orientation.h"
#include "ingr/ingr.h"
#include "core/codings/jpeg/JpegTables.h"

using namespace qz::library;

namespace {

// Unsigned leaves the switch for the shared return, so a value outside the enumerators is also
// reported as unsigned.
ingr_sample_format SampleFormatOf(qz::SampleFormat format) {
    switch (format) {
        case qz::SampleFormat::signedInteger:
            return INGR_SAMPLE_SIGNED;
        case qz::SampleFormat::floatingPoint:
            return INGR_SAMPLE_FLOAT;
        case qz::SampleFormat::unsignedInteger:
            break;
    }
    return INGR_SAMPLE_UNSIGNED;
}

// The stored type is a plain number; anything but 1 and 2 counts as no table.
ingr_colour_table_type ColourTableTypeOf(const qz::RasterInfo& info) {
    switch (info.colourTableType) {
        case 1:
            return INGR_COLOUR_TABLE_IGDS;
        case 2:
            return INGR_COLOUR_TABLE_ENVIRON_V;
        default:
            return INGR_COLOUR_TABLE_NONE;
    }
}

}  // namespace

extern "C" {

// The struct is cleared before it is filled, so members set only under a condition read as zero
// otherwise.
ingr_status ingr_get_info(const ingr_image* image, ingr_info* info) {
    if (image == nullptr || info == nullptr) return INGR_INVALID_ARGUMENT;
    const qz::RasterInfo& raster = image->info;
    const qz::DataTypeTraits& traits = *raster.traits;
    *info = ingr_info{};
    info->data_type = raster.header.dataTypeCode;
    info->tile_type = raster.tileDataTypeCode;
    info->tile_size = raster.tileSize;
    info->width = raster.header.pixelsPerLine;
    info->height = raster.header.numberOfLines;
    info->bands = traits.bands;
    info->bits_per_sample = traits.bitsPerSample;
    info->sample_format = SampleFormatOf(traits.sampleFormat);
    info->bytes_per_sample = qz::BytesPerSample(traits);
    info->device_resolution = raster.header.deviceResolution;
    info->dpi = raster.dotsPerInch;
    info->orientation = raster.header.scanlineOrientation;
    info->line_headers = raster.lineHeaders ? 1 : 0;
    info->version = raster.version;
    info->has_matrix = raster.matrixSet ? 1 : 0;
    // Copied even when has_matrix is 0, so a caller has to look at that flag first. The size is
    // that of the destination array.
    std::memcpy(info->matrix, raster.matrix, sizeof info->matrix);
    info->has_min_max = raster.minMaxSet ? 1 : 0;
    info->minimum = raster.minimum;
    info->maximum = raster.maximum;
    info->colour_table_type = ColourTableTypeOf(raster);
    // The same count that ingr_get_colour_table returns, so a caller can size its array from it.
    info->colour_entries = static_cast<uint32_t>(raster.colourTable.size());
    info->data_offset = raster.dataOffset;
    // Decided by the tile type; for other images the three JPEG members keep their zeros, which
    // then say nothing about quality.
    if (qz::IsJpegTileType(raster.tileDataTypeCode)) {
        info->jpeg_quality = raster.jpegQuality;
        info->jpeg_quality_stored = raster.jpegQualityStored ? 1 : 0;
        info->jpeg_quality_verified = qz::JpegQualityVerified(raster.jpegQuality) ? 1 : 0;
    }
    return INGR_OK;
}

// `white` is set before the image is tested, so it holds a defined 0 even when the image is null.
uint32_t ingr_get_fill_value(const ingr_image* image, int* white) {
    if (white != nullptr) *white = 0;
    if (image == nullptr) return 0;
    const FillValue fill = FillValueOf(image->info);
    if (white != nullptr) *white = fill.white ? 1 : 0;
    return fill.sample;
}

// Returns the size of the whole table, not the number copied: with 256 entries and a capacity of
// 16, 16 are written and 256 is returned. Null `entries` just asks for the size, and a result
// above `capacity` tells the caller that the copy is partial.
uint32_t ingr_get_colour_table(const ingr_image* image, ingr_rgb* entries, uint32_t capacity) {
    if (image == nullptr) return 0;
    const auto& table = image->info.colourTable;
    const auto count = static_cast<uint32_t>(table.size());
    if (entries != nullptr) {
        const uint32_t copied = std::min(count, capacity);
        for (uint32_t i = 0; i < copied; ++i) {
            entries[i] = ingr_rgb{table[i].red, table[i].green, table[i].blue};
        }
    }
    return count;
}

const char* ingr_orientation_text(uint8_t orientation) {
    return OrientationText(orientation);
}

const char* ingr_data_type_name(uint32_t data_type) {
    // Without this test the cast below would drop the high bits: 65545 would become 9 and be given
    // the name of another type.
    if (data_type > UINT16_MAX) return "";
    const qz::DataTypeTraits* traits = qz::FindDataType(static_cast<std::uint16_t>(data_type));
    // An unknown code gives an empty string, not null.
    return traits != nullptr ? traits->name : "";
}

// The texts are string literals: they stay valid for the life of the program and must not be
// freed. FailRead uses them as its messages, so a change here also changes what ingr_error
// reports.
const char* ingr_status_text(ingr_status status) {
    switch (status) {
        case INGR_OK:
            return "success";
        case INGR_NOT_INGR:
            return "not an Intergraph raster file";
        case INGR_UNSUPPORTED_TYPE:
            return "a data type that is not read";
        case INGR_BAD_HEADER:
            return "a header field that cannot be right";
        case INGR_NOT_REGULAR_FILE:
            return "not a regular file";
        case INGR_CANNOT_OPEN:
            return "the file cannot be opened";
        case INGR_OUT_OF_MEMORY:
            return "memory is short";
        case INGR_OVER_LIMIT:
            return "larger than the reader's limits";
        case INGR_INVALID_ARGUMENT:
            return "an invalid argument";
        case INGR_CANNOT_WRITE:
            return "the output cannot be written";
    }
    // A C caller can pass any integer as the status, so values outside the cases still get a text.
    return "an unknown status";
}

// The text is fixed when the library is compiled, so it tells a program which library it runs
// with, whatever header the program itself was built against.
const char* ingr_version(void) {
    return INGR_VERSION_TEXT;
}

}  // extern "C"
