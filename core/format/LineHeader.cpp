// A wrong line number alone is taken as damage: the header then lies about where its line
// belongs (a line lost or repeated), and every real file numbers its lines from 1. Whether
// the last two words form one 32-bit number is not known, so both readings are accepted:
// the number in the third word with a 0 after it, or the 32-bit number of both words.
#include "core/format/LineHeader.h"

#include "core/util/ByteOrder.h"

namespace qz {

std::int32_t LineDataWords(const std::uint8_t* header, std::uint32_t lineIndex,
                           std::uint32_t leastDataWords, std::uint32_t mostDataWords) {
    if (LoadLE16(header) != lineHeaderMark) return -1;
    const std::uint32_t words = LoadLE16(header + 2);
    if (words < 2) return -1;
    const std::uint32_t dataWords = words - 2;
    if (dataWords < leastDataWords || dataWords > mostDataWords) return -1;
    const std::uint64_t number = std::uint64_t{lineIndex} + 1;
    const std::uint16_t low = LoadLE16(header + 4);
    const std::uint16_t high = LoadLE16(header + 6);
    const bool sixteenBits = high == 0 && low == static_cast<std::uint16_t>(number);
    const bool thirtyTwoBits = (std::uint64_t{high} << 16 | low) == number;
    if (!sixteenBits && !thirtyTwoBits) return -1;
    return static_cast<std::int32_t>(dataWords);
}

}  // namespace qz
