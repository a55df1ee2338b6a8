// The one table of Intergraph data types: what each code stores, whether the core decodes
// it, and why not when it does not. Which of them a face offers is the face's own choice.
#ifndef QZ_INGR_DATA_TYPES_H
#define QZ_INGR_DATA_TYPES_H

#include <cstdint>

namespace qz {

enum class SampleFormat : std::uint8_t { unsignedInteger, signedInteger, floatingPoint };

struct DataTypeTraits {
    std::uint16_t code;
    const char* name;  // e.g. "CCITT Group 4"
    std::uint8_t bands;
    std::uint8_t bitsPerSample;  // 1 for bilevel
    SampleFormat sampleFormat;
    bool decoded;                // the core decodes it
    bool tiled;                  // 65: the real code is in the tile directory
    const char* notReadBecause;  // when the core does not decode it; null otherwise
    // The core decodes this type only as the tiles of a tiled file: why a file of it alone
    // is refused. Null for types read either way.
    const char* untiledNotReadBecause;
};

// The traits of `code`; null for a code the table does not know.
const DataTypeTraits* FindDataType(std::uint16_t code);

// Tiles of JPEG data: 30 grey, 31 colour (YCbCr).
inline bool IsJpegTileType(std::uint16_t code) {
    return code == 30 || code == 31;
}
// The JPEG quality of a file that stores none, and the one whose tables are known for sure.
constexpr std::uint16_t defaultJpegQuality = 30;

// Whether `code` stores its samples as they are (types 2 to 6 and 28): lines of one length,
// one after another, so line n lies at n times that length (without line headers).
inline bool StoresPlainSamples(std::uint16_t code) {
    return (code >= 2 && code <= 6) || code == 28;
}

// Bytes of one sample as the line decoders deliver it: 1 for bilevel (packed 8 to a byte
// in a line, see LineDecoder.h), otherwise bitsPerSample / 8.
inline std::uint32_t BytesPerSample(const DataTypeTraits& traits) {
    return traits.bitsPerSample <= 8 ? 1u : traits.bitsPerSample / 8u;
}

}  // namespace qz

#endif
