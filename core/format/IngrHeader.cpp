/*
 * Turns the raw bytes of header blocks 1 and 2 into values, and derives the data offset and the
 * resolution from them. Parsing takes whatever the bytes hold, so HasReadableHeaderWords has to
 * pass before the result of DataOffset means anything.
 */
#include "core/format/IngrHeader.h"

#include "core/util/ByteOrder.h"

namespace qz {

IngrHeader ParseHeaderBlock1(const std::uint8_t (&block)[headerBlockSize]) {
    IngrHeader header;
    header.headerType = LoadLE16(block + headerBlock1::headerType);
    header.wordsToFollow = static_cast<std::int16_t>(LoadLE16(block + headerBlock1::wordsToFollow));
    header.dataTypeCode = LoadLE16(block + headerBlock1::dataTypeCode);
    header.pixelsPerLine = LoadLE32(block + headerBlock1::pixelsPerLine);
    header.numberOfLines = LoadLE32(block + headerBlock1::numberOfLines);
    header.deviceResolution =
        static_cast<std::int16_t>(LoadLE16(block + headerBlock1::deviceResolution));
    header.scanlineOrientation = block[headerBlock1::scanlineOrientation];
    return header;
}

std::uint16_t ColorTableType(const std::uint8_t (&block2)[headerBlockSize]) {
    return LoadLE16(block2 + headerBlock2::colorTableType);
}

bool HasReadableHeaderWords(const IngrHeader& header) {
    // The low byte 0xFE makes the header end on a block boundary: 0x01FE is 510 words, and 2 *
    // (510 + 2) = 1024 bytes, two blocks.
    return header.headerType == ingrHeaderType && (header.wordsToFollow & 0xFF) == 0xFE &&
           header.wordsToFollow >= 0;
}

std::int32_t DataOffset(std::int16_t wordsToFollow) {
    // Arithmetic shift of the signed word, as the format defines it; for every accepted
    // header (low byte 0xFE, not negative) this is 2 * (wordsToFollow + 2).
    return ((static_cast<std::int32_t>(wordsToFollow) >> 8) + 1) * 512;
}

std::int32_t ResolutionFromDevice(std::int16_t deviceResolution) {
    std::int32_t dotsPerInch;
    if (deviceResolution <= 0) {
        dotsPerInch = -static_cast<std::int32_t>(deviceResolution);
    } else {
        // The cast drops the fraction: 10 gives 254, 2540 gives 1, and from 2541 on the result is
        // 0, which becomes 200 below.
        dotsPerInch = static_cast<std::int32_t>(1.0 / (deviceResolution * 0.000393700787));
    }
    return dotsPerInch != 0 ? dotsPerInch : 200;
}

}  // namespace qz
