/*
 * Turns readable bit strings into packed strip data, and wraps strip data in a type 24 file
 * through IngrFileBuilder.
 */
#include "G4Bits.h"

namespace qztest {

Bytes PackG4Bits(std::string_view annotatedBits) {
    Bytes bytes;
    // Starts as if a byte were full, so the first digit opens one and text without digits gives no
    // bytes.
    int used = 8;
    for (char c : annotatedBits) {
        if (c != '0' && c != '1') continue;
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (c == '1') bytes.back() = static_cast<std::uint8_t>(bytes.back() | (1u << used));
        ++used;
    }
    return bytes;
}

Bytes Type24File(std::uint32_t width, std::uint32_t lines, const Bytes& data) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 24;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.data = data;
    return builder.Build();
}

}  // namespace qztest
