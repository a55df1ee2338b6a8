#include "GeoTiffTags.h"

#include <mutex>
#include <vector>

namespace ingrconvert {

namespace {

constexpr ttag_t tagGeoDoubleParams = 34736;
constexpr ttag_t tagGeoAsciiParams = 34737;

constexpr std::uint16_t keyModelType = 1024;
constexpr std::uint16_t keyRasterType = 1025;
constexpr std::uint16_t keyGeographicType = 2048;
constexpr std::uint16_t keyProjectedType = 3072;
constexpr std::uint16_t modelProjected = 1;
constexpr std::uint16_t modelGeographic = 2;

// Counts are passed with the values; the tags may be changed until the directory is written.
const TIFFFieldInfo geoTiffFields[] = {
    {tagModelPixelScale, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoPixelScale")},
    {tagModelTiepoint, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTiePoints")},
    {tagModelTransformation, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoTransformationMatrix")},
    {tagGeoKeyDirectory, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoKeyDirectory")},
    {tagGeoDoubleParams, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoDoubleParams")},
    {tagGeoAsciiParams, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
     const_cast<char*>("GeoASCIIParams")},
};

TIFFExtendProc previousExtender = nullptr;

void ExtendWithGeoTiffTags(TIFF* tiff) {
    // A tag known already (another extender's) is kept as it is.
    TIFFMergeFieldInfo(tiff, geoTiffFields, sizeof geoTiffFields / sizeof geoTiffFields[0]);
    if (previousExtender != nullptr) previousExtender(tiff);
}

// EPSG's geographic 2D systems are numbered 4001 to 4999 (4326 is WGS 84); every other code
// is taken as a projected system (32611 is UTM zone 11 N). A code that is neither is the
// user's to get right: the tool does not carry EPSG's register.
bool IsGeographicCode(std::uint32_t code) {
    return code >= 4001 && code <= 4999;
}

}  // namespace

void RegisterGeoTiffTags() {
    static std::once_flag registered;
    std::call_once(registered, [] { previousExtender = TIFFSetTagExtender(ExtendWithGeoTiffTags); });
}

namespace {

// libtiff's extender is one global that every TIFF opened reads, so it is set as the
// program starts, before any thread that converts: a later call only finds it done.
[[maybe_unused]] const bool registeredAtStart = (RegisterGeoTiffTags(), true);

}  // namespace

void WriteGeoTiffTags(TIFF* tiff, const PixelToMap& map, std::optional<std::uint32_t> epsg) {
    if (!map.Rotated() && map.a > 0 && map.e < 0) {
        const double scale[3] = {map.a, -map.e, 0};
        const double tiepoint[6] = {0, 0, 0, map.c, map.f, 0};
        TIFFSetField(tiff, tagModelPixelScale, 3, scale);
        TIFFSetField(tiff, tagModelTiepoint, 6, tiepoint);
    } else {
        const double transformation[16] = {map.a, map.b, 0, map.c, map.d, map.e, 0, map.f,
                                           0,     0,     0, 0,     0,     0,     0, 1};
        TIFFSetField(tiff, tagModelTransformation, 16, transformation);
    }
    // Keys in the order of their ids.
    std::vector<std::uint16_t> keys;
    const auto put = [&keys](std::uint16_t id, std::uint16_t value) {
        keys.insert(keys.end(), {id, 0, 1, value});
    };
    const bool geographic = epsg && IsGeographicCode(*epsg);
    if (epsg) put(keyModelType, geographic ? modelGeographic : modelProjected);
    put(keyRasterType, rasterPixelIsArea);
    // An EPSG code is a 16-bit key value: a larger one cannot be written as one.
    if (epsg && *epsg <= 0xFFFF) {
        put(geographic ? keyGeographicType : keyProjectedType, static_cast<std::uint16_t>(*epsg));
    }
    std::vector<std::uint16_t> directory = {1, 1, 0, static_cast<std::uint16_t>(keys.size() / 4)};
    directory.insert(directory.end(), keys.begin(), keys.end());
    TIFFSetField(tiff, tagGeoKeyDirectory, static_cast<std::uint16_t>(directory.size()),
                 directory.data());
}

std::optional<std::uint16_t> ReadRasterType(TIFF* tiff) {
    std::uint16_t count = 0;
    const std::uint16_t* directory = nullptr;
    if (!TIFFGetField(tiff, tagGeoKeyDirectory, &count, &directory) || directory == nullptr ||
        count < 4) {
        return std::nullopt;
    }
    // The header's key count, held to what the tag holds.
    const std::size_t keys = std::min<std::size_t>(directory[3], (count - 4u) / 4u);
    for (std::size_t i = 0; i < keys; ++i) {
        const std::uint16_t* key = directory + 4 + 4 * i;
        if (key[0] == keyRasterType && key[1] == 0 && key[2] == 1) return key[3];
    }
    return std::nullopt;
}

}  // namespace ingrconvert
