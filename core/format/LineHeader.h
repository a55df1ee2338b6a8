// The line header that precedes every line of a file with the scannable flag set: four
// little-endian words, 0x5900, W (the words after these two), the line's number counted
// from 1, and 0. The line's data is the W - 2 words that follow the header.
#ifndef QZ_INGR_LINE_HEADER_H
#define QZ_INGR_LINE_HEADER_H

#include <cstdint>

namespace qz {

constexpr std::uint32_t lineHeaderBytes = 8;
constexpr std::uint16_t lineHeaderMark = 0x5900;
// W is one word, so a line holds at most this many data words.
constexpr std::uint32_t mostLineDataWords = 0xFFFF - 2;

// The data words a line header announces for line `lineIndex` (counted from 0), or -1 when
// the header is not one (another mark, a wrong line number, or a W that gives fewer than
// `leastDataWords` or more than `mostDataWords` data words).
std::int32_t LineDataWords(const std::uint8_t* header, std::uint32_t lineIndex,
                           std::uint32_t leastDataWords, std::uint32_t mostDataWords);

}  // namespace qz

#endif
