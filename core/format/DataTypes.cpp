#include "core/format/DataTypes.h"

#include <algorithm>
#include <iterator>

namespace qz {

namespace {

#if defined(QZ_HAVE_JPEG)
constexpr bool jpegRead = true;
constexpr const char* jpegNotRead = nullptr;
#else
constexpr bool jpegRead = false;
constexpr const char* jpegNotRead = "this build has no JPEG decoder";
#endif
// JPEG data is known only as tiles: bare entropy-coded scans whose frame is the tile.
constexpr const char* jpegOnlyInTiles =
    "JPEG data is read only as the tiles of a tiled (type 65) file";

// Signedness of types 3 and 4 is not stored anywhere known: both are read as unsigned, the
// reading the one real 32-bit sample confirms.
constexpr DataTypeTraits dataTypes[] = {
    {2, "uncompressed 8-bit", 1, 8, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {3, "uncompressed 16-bit", 1, 16, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {4, "uncompressed 32-bit", 1, 32, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {5, "uncompressed 32-bit float", 1, 32, SampleFormat::floatingPoint, true, false, nullptr, nullptr},
    {6, "uncompressed 64-bit float", 1, 64, SampleFormat::floatingPoint, true, false, nullptr, nullptr},
    {9, "bilevel run lengths", 1, 1, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {10, "8-bit run lengths", 1, 8, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {24, "CCITT Group 4", 1, 1, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {27, "24-bit colour run lengths", 3, 8, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {28, "uncompressed 24-bit colour", 3, 8, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {29, "8-bit byte runs", 1, 8, SampleFormat::unsignedInteger, true, false, nullptr, nullptr},
    {30, "JPEG grey", 1, 8, SampleFormat::unsignedInteger, jpegRead, false, jpegNotRead, jpegOnlyInTiles},
    {31, "JPEG RGB", 3, 8, SampleFormat::unsignedInteger, jpegRead, false, jpegNotRead, jpegOnlyInTiles},
    // No file of type 32 has been seen: how its four components are sampled and coded, and
    // which tables they use, is not known.
    {32, "JPEG CMYK", 4, 8, SampleFormat::unsignedInteger, false, false, "its component layout and tables are not known", nullptr},
    {65, "tiled", 0, 0, SampleFormat::unsignedInteger, true, true, nullptr, nullptr},
    {67, "continuous tone", 1, 8, SampleFormat::unsignedInteger, false, false, "its layout is not known", nullptr},
};

}  // namespace

const DataTypeTraits* FindDataType(std::uint16_t code) {
    const auto found = std::find_if(std::begin(dataTypes), std::end(dataTypes),
                                    [code](const DataTypeTraits& t) { return t.code == code; });
    return found == std::end(dataTypes) ? nullptr : &*found;
}

}  // namespace qz
