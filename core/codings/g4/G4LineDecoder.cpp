// The line decoder as a decode runs it: every mode code and run-length code word is read
// with one look-up in the tables of G4CodeTables.h instead of a tree step per bit, the
// steps of the modes are made in place on the line's state held in locals, and the line is
// painted once, from its changing elements, when it is complete.
//
// It follows the mode steps of T.6 as a bit-by-bit reference decoder takes them (the tests'
// stepwise decoder): the same checks of damaged data in the same order, the same moves of
// b1, the same bits taken. A table entry is used only when all of its bits are in the bit
// buffer; near the end of a fill, where they may not be yet, the code is read bit by bit
// with ReadMode or ReadRunCode instead, so that the next fill is made exactly when its first
// bit is needed. The end-of-block pattern is read with ReadMode as well.
//
// b1 (the first changing element of the reference line to the right of a0 whose colour is
// opposite to a0's) is carried from mode to mode and never searched for from the start of
// the line. Damaged data: any mode that would move a0 backwards or beyond the width, store
// more changing elements than the coding array holds, or take b1 or b2 from beyond the
// reference line's last terminator ends the line as damaged. Since every mode then either
// stores an element or moves b1 on by two, a line that never reaches the width is ended by
// those same limits.
//
// Painting after the line gives the rows that painting run by run gives: a complete line is
// painted from pixel 0 to the width, white up to its first changing element and then in
// turn, so building each word of the row from the colour before it and the elements in it
// leaves the same bits, and the bits beyond the width are cleared. Lines that are not
// complete are never delivered.
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/codings/g4/CCITTG4Dec.h"

namespace qz {

namespace {

std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((word >> (8 * i)) & 0xFFu);
        word = swapped;
    }
    return word;
}

void StoreBigEndian64(std::uint8_t* bytes, std::uint64_t word) {
    const std::uint64_t stored =
        std::endian::native == std::endian::big ? word : __builtin_bswap64(word);
    std::memcpy(bytes, &stored, sizeof stored);
}

}  // namespace

G4Mode CCITTG4Dec::ReadMode() {
    if (ReadBit() != 0) return G4Mode::V0;                                  // 1
    if (ReadBit() != 0) return ReadBit() != 0 ? G4Mode::VR1 : G4Mode::VL1;  // 011, 010
    if (ReadBit() != 0) return G4Mode::Horizontal;                          // 001
    if (ReadBit() != 0) return G4Mode::Pass;                                // 0001
    if (ReadBit() != 0) return ReadBit() != 0 ? G4Mode::VR2 : G4Mode::VL2;  // 000011, 000010
    if (ReadBit() != 0) return ReadBit() != 0 ? G4Mode::VR3 : G4Mode::VL3;  // 0000011, 0000010
    // Six 0 bits: with the next 18 the 24 bits of the end-of-block pattern. An EOL code word
    // or the extension code word of uncompressed mode ends the data the same way.
    for (int i = 0; i < 18; ++i) ReadBit();
    return G4Mode::EndOfBlock;
}

void CCITTG4Dec::PaintLine() {
    // The row is built a 64-bit word at a time in a register, pixel 0 in the word's most
    // significant bit: every changing element flips the colour from its pixel to the end of
    // its word, and a word is stored once the elements move past it; the words a run spans
    // whole take the colour the stored word ends with. Elements never decrease, so the words
    // are stored in order, each once. A row's last bytes that make no whole word are
    // gathered the same way and stored byte by byte. Elements at the width (and the colour
    // past it) touch no pixel of the line; the bits beyond the width are cleared at the end.
    const std::int32_t w = lists.width;
    const std::size_t bytes = (static_cast<std::size_t>(w) + 7) / 8;
    const std::size_t wholeWords = bytes / 8;
    std::uint8_t* const row = paintRow;
    const std::int32_t* elements = lists.coding + 1;
    std::int32_t n = lists.count;
    while (n > 0 && elements[n - 1] >= w) --n;  // elements never exceed the width

    std::uint64_t word = 0;  // the pixels of word `at` painted so far
    std::size_t at = 0;
    std::int32_t k = 0;
    for (; k < n; ++k) {
        const auto p = static_cast<std::uint32_t>(elements[k]);
        const std::size_t to = p >> 6;
        if (to >= wholeWords) break;
        // Stored at every element, so that the only branch is for runs that span a word.
        StoreBigEndian64(row + 8 * at, word);
        // The colour before element k is black when k is odd, whatever the positions: it
        // is known without waiting for the word.
        const std::uint64_t runColour = 0 - static_cast<std::uint64_t>(k & 1);
        if (to > at + 1) {
            for (std::size_t between = at + 1; between < to; ++between)
                StoreBigEndian64(row + 8 * between, runColour);
        }
        const std::uint64_t movedOn = 0 - static_cast<std::uint64_t>(to != at);
        word = (word & ~movedOn) | (runColour & movedOn);
        at = to;
        word ^= ~std::uint64_t{0} >> (p & 63);
    }
    if (wholeWords > 0) {
        StoreBigEndian64(row + 8 * at, word);
        const std::uint64_t runColour = 0 - (word & 1);
        for (std::size_t between = at + 1; between < wholeWords; ++between)
            StoreBigEndian64(row + 8 * between, runColour);
        word = runColour;
    }
    const std::size_t tailBytes = bytes - 8 * wholeWords;
    if (tailBytes > 0) {
        for (; k < n; ++k) word ^= ~std::uint64_t{0} >> (elements[k] & 63);
        for (std::size_t i = 0; i < tailBytes; ++i)
            row[8 * wholeWords + i] = static_cast<std::uint8_t>(word >> (56 - 8 * i));
    }
    if ((w & 7) != 0) row[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w & 7));
}

int CCITTG4Dec::DecodeLine() {
    // The state lives in locals while the line is decoded, so that it stays in registers
    // (stores into the coding array could otherwise be taken to change the fields); the
    // fields get it back whenever a bit-by-bit read needs them and when the line ends.
    std::uint64_t bits = bitBuffer;
    std::int32_t bitCount = bitsBuffered;
    std::uint32_t nextByte = bytePos;
    auto bytesHeld = static_cast<std::uint32_t>(byteCount);
    const std::int32_t w = lists.width;
    const std::int32_t* const ref = lists.reference;
    std::int32_t* coding = lists.coding;  // moves when the array grows
    const std::int32_t referenceLast = lists.referenceLast;
    const std::int32_t firstCount = lists.count;
    std::int32_t count = firstCount;
    // Elements that may be stored before the limit or the array's room needs a look.
    std::int32_t freeLimit = std::min(lists.MostElements(), lists.codingCapacity - 4);
    std::int32_t position = 0;  // a0
    std::int32_t b = 1;         // bIndex
    // Every element flips the colour: the run at a0 is black after an odd number of them.
    const auto runColour = [&] { return (count - firstCount) & 1; };
    // The row is painted once the line is complete; asking for its cache lines now lets
    // them arrive while the codes are read (it is often a row of a new bitmap, not yet in
    // any cache).
    if (emitChangingElements == 0) {
        const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
        for (std::size_t at = 0; at < rowBytes; at += 64) __builtin_prefetch(paintRow + at, 1);
    }

    const auto saveBits = [&] {
        bitBuffer = bits;
        bitsBuffered = bitCount;
        bytePos = nextByte;
    };
    const auto restoreBits = [&] {
        bits = bitBuffer;
        bitCount = bitsBuffered;
        nextByte = bytePos;
        bytesHeld = static_cast<std::uint32_t>(byteCount);  // a fill may have been made
    };
    const auto finish = [&](int result) {
        saveBits();
        lists.count = count;
        a0 = position;
        colour = runColour();
        bIndex = b;
        return result;
    };
    // TakeBits on the locals. While the input buffer holds eight more bytes, the bit buffer
    // is topped up after every take, whether it is low or not: a jump on how many bits are
    // left would go one way or the other with the lengths of the codes. Near the end of the
    // fill, bytes are moved as TakeBits moves them.
    const auto take = [&](std::int32_t n) {
        bits >>= n;
        bitCount -= n;
        if (nextByte + 8 <= bytesHeld) {
            bits |= LoadLittleEndian64(buffer + nextByte) << bitCount;
            nextByte += static_cast<std::uint32_t>(63 - bitCount) >> 3;
            bitCount |= 56;
        } else if (bitCount < bitsWanted) {
            saveBits();
            LoadBits();
            restoreBits();
        }
    };
    // ReadRunLength with the tables.
    const auto readRunLength = [&](std::int32_t ofColour) -> std::int32_t {
        const G4RunCodeTable& table = ofColour != 0 ? blackRunCodeTable : whiteRunCodeTable;
        std::int32_t total = 0;
        for (;;) {
            const G4RunEntry entry = LookUpRunCode(table, bits);
            std::int32_t value = entry.value;
            if (entry.length <= bitCount) {
                take(entry.length);
            } else {
                saveBits();
                value = ReadRunCode(ofColour);
                restoreBits();
            }
            if (value == invalidRun) return invalidRun;
            total += value;
            if (value <= 63 || total > w) return total;
        }
    };
    // Room for one more element, where freeLimit says it needs a look: lineDamaged past the
    // most elements a line holds, lineOutOfMemory when the array cannot grow.
    const auto makeRoom = [&]() -> int {
        if (count >= lists.MostElements()) return lineDamaged;
        lists.count = count;
        if (!lists.MakeRoomForElement()) return lineOutOfMemory;
        coding = lists.coding;
        freeLimit = std::min(lists.MostElements(), lists.codingCapacity - 4);
        return lineComplete;
    };
    // A vertical mode (its offset from b1, -3 to 3), its run not painted yet: lineComplete
    // when the mode was applied. The seven modes share one path, so that which of them comes
    // costs no jump of its own: a1 is b1 plus the offset, and b1 moves by the rule of
    // NextB1AfterVertical for the modes to the left (offset 0 or less) or to the right.
    const auto vertical = [&](std::int32_t offset) -> int {
        if (b > referenceLast) return lineDamaged;
        const std::int32_t b1 = ref[b];
        const std::int32_t next = b1 + offset;
        // next < position or next > w, in one unsigned comparison (position <= w).
        const bool outside = static_cast<std::uint32_t>(next - position) >
                             static_cast<std::uint32_t>(w - position);
        if (outside || count >= freeLimit) {
            if (outside) return lineDamaged;
            if (const int room = makeRoom(); room != lineComplete) return room;
        }
        position = next;
        coding[++count] = position;
        if (offset <= 0) {
            // On past b1 unless it is the width, or back to the element before b1 (VL2,
            // VL3) where that lies beyond the new a0.
            if (offset <= -2 && ref[b - 1] > position) {
                b -= 1;
            } else {
                b += static_cast<std::int32_t>(b1 != w);
            }
        } else {
            // b1 is before the width here, so the element after it is still of the line; it
            // is passed over if it is not beyond the new a0: once, or for VR3 as often as
            // that holds.
            b += 1;
            if (ref[b] <= position && ref[b] != w) {
                b += 2;
                if (offset == 3) {
                    while (ref[b] <= position && ref[b] != w) b += 2;
                }
            }
        }
        return lineComplete;
    };

    do {
        G4Mode mode;
        const G4ModeEntry entry = LookUpMode(bits);
        if (entry.length <= bitCount &&
            entry.mode != static_cast<std::int8_t>(G4Mode::EndOfBlock)) {
            mode = static_cast<G4Mode>(entry.mode);
            take(entry.length);
        } else {
            saveBits();
            mode = ReadMode();
            restoreBits();
        }
        // The vertical modes are by far the most common: they are tested first, together.
        if (mode <= G4Mode::VR3) {
            if (const int result = vertical(static_cast<std::int32_t>(mode));
                result != lineComplete)
                return finish(result);
            continue;
        }
        switch (mode) {
            case G4Mode::Pass: {
                if (b + 1 > referenceLast) return finish(lineDamaged);
                if (ref[b + 1] < position) return finish(lineDamaged);
                position = ref[b + 1];  // b2
                b += 2;
                break;
            }
            case G4Mode::Horizontal: {
                for (int run = 0; run < 2; ++run) {
                    const std::int32_t n = readRunLength(runColour());
                    if (n < 0 || n > w - position) return finish(lineDamaged);
                    if (count >= freeLimit) {
                        if (const int room = makeRoom(); room != lineComplete)
                            return finish(room);
                    }
                    position += n;
                    coding[++count] = position;
                }
                while (b <= referenceLast && ref[b] <= position && ref[b] < w) b += 2;
                break;
            }
            case G4Mode::EndOfBlock:
                return finish(lineEndOfBlock);
            default:  // the vertical modes, above
                break;
        }
    } while (position < w);

    finish(lineComplete);
    if (emitChangingElements == 0) PaintLine();
    return lineComplete;
}

}  // namespace qz
