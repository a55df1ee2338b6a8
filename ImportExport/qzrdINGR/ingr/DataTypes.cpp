/*
 * Keeps the facts about each data type code in one constant table and finds a row by its code. The
 * inline predicates in the header go through that lookup, so changing a flag here changes their
 * answers at once. Rows are filled by position: they must follow the field order of
 * DataTypeTraits, and two neighbouring flags swapped by mistake would still compile. Each row that
 * the library does not read carries a reason, and the other rows carry null.
 */
#include "DataTypes.h"

#include <algorithm>
#include <iterator>

namespace qz {

namespace {

constexpr const char* jpegNotRead = "its JPEG quantisation tables are not known";

// Signedness of types 3 and 4 is not stored anywhere known: both are read as unsigned, the
// reading the one real 32-bit sample confirms.
constexpr DataTypeTraits dataTypes[] = {
    {2, "uncompressed 8-bit", 1, 8, SampleFormat::unsignedInteger, true, true, false, nullptr,
     true},
    {3, "uncompressed 16-bit", 1, 16, SampleFormat::unsignedInteger, false, true, false, nullptr,
     false},
    {4, "uncompressed 32-bit", 1, 32, SampleFormat::unsignedInteger, false, true, false, nullptr,
     false},
    {5, "uncompressed 32-bit float", 1, 32, SampleFormat::floatingPoint, false, true, false,
     nullptr, false},
    {6, "uncompressed 64-bit float", 1, 64, SampleFormat::floatingPoint, false, true, false,
     nullptr, false},
    {9, "bilevel run lengths", 1, 1, SampleFormat::unsignedInteger, true, true, false, nullptr,
     false},
    {10, "8-bit run lengths", 1, 8, SampleFormat::unsignedInteger, false, true, false, nullptr,
     false},
    {24, "CCITT Group 4", 1, 1, SampleFormat::unsignedInteger, true, true, false, nullptr, true},
    {27, "24-bit colour run lengths", 3, 8, SampleFormat::unsignedInteger, true, true, false,
     nullptr, false},
    {28, "uncompressed 24-bit colour", 3, 8, SampleFormat::unsignedInteger, false, true, false,
     nullptr, false},
    {29, "8-bit byte runs", 1, 8, SampleFormat::unsignedInteger, false, true, false, nullptr,
     false},
    {30, "JPEG grey", 1, 8, SampleFormat::unsignedInteger, false, false, false, jpegNotRead, false},
    {31, "JPEG RGB", 3, 8, SampleFormat::unsignedInteger, false, false, false, jpegNotRead, false},
    {32, "JPEG CMYK", 4, 8, SampleFormat::unsignedInteger, false, false, false, jpegNotRead, false},
    {65, "tiled", 0, 0, SampleFormat::unsignedInteger, true, true, true, nullptr, false},
    {67, "continuous tone", 1, 8, SampleFormat::unsignedInteger, false, false, false,
     "its layout is not known", false},
};

}  // namespace

// The pointer leads into static storage: it stays valid for the whole run and is not the caller's
// to free. Code 24 gives the Group 4 row, 25 gives null.
const DataTypeTraits* FindDataType(std::uint16_t code) {
    // The scan takes the first match, so rows need no order, but a second row with the same code
    // would never be found.
    const auto found = std::find_if(std::begin(dataTypes), std::end(dataTypes),
                                    [code](const DataTypeTraits& t) { return t.code == code; });
    // The end iterator must not be dereferenced, hence the test before the address is taken.
    return found == std::end(dataTypes) ? nullptr : &*found;
}

}  // namespace qz
