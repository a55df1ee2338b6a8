// The line decoder as a decode runs it: every mode code and run-length code word is read
// with one look-up in the tables of G4CodeTables.h instead of a tree step per bit, the
// steps of the modes are made in place on the line's state held in locals, and the line is
// painted once, from its changing elements, when it is complete.
//
// It follows DecodeLineStepwise (G4LineDecoder.cpp) step for step: the same checks of
// damaged data in the same order, the same moves of b1, the same bits taken. A table entry
// is used only when all of its bits are in the bit buffer; near the end of a fill, where
// they may not be yet, the code is read bit by bit with ReadMode or ReadRunCode instead, so
// that the next fill is made exactly when its first bit is needed. The end-of-block pattern
// is read with ReadMode as well.
//
// Painting after the line gives the rows that painting run by run gives: a complete line is
// painted from pixel 0 to the width, white up to its first changing element and then in
// turn, so writing the row white but for its black runs leaves the same bits, and the bits
// beyond the width stay 0 (they are written 0). Lines that are not complete are never
// delivered.
#include <bit>
#include <cstring>

#include "CCITTG4Dec.h"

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

// Writes a row 64 pixels at a time: each word holds its first pixel in its most significant
// bit and is stored most significant byte first, so that the bytes come out in the row's
// order; the row's last word may be cut short.
class RowWriter {
public:
    RowWriter(std::uint8_t* row, std::int32_t pixels)
        : row_(row), bytes_((static_cast<std::size_t>(pixels) + 7) / 8) {}

    // Sets pixels start to end - 1 (start < end), none of them before a pixel set earlier.
    void Black(std::int32_t start, std::int32_t end) {
        const auto first = static_cast<std::size_t>(start) >> 6;
        const auto last = static_cast<std::size_t>(end - 1) >> 6;
        while (word_ < first) Put(0);
        const std::uint64_t head = ~std::uint64_t{0} >> (start & 63);
        const std::uint64_t tail = ~std::uint64_t{0} << (63 - ((end - 1) & 63));
        if (first == last) {
            pending_ |= head & tail;
            return;
        }
        pending_ |= head;
        Put(pending_);
        while (word_ < last) Put(~std::uint64_t{0});
        pending_ = tail;
    }

    // Writes the last black pixels and white up to the end of the row.
    void Finish() {
        while (word_ * 8 < bytes_) Put(0);
    }

private:
    // Stores pending_ | bits as the next word and starts the one after it empty.
    void Put(std::uint64_t bits) {
        const std::uint64_t value = pending_ | bits;
        pending_ = 0;
        std::uint8_t* at = row_ + word_ * 8;
        const std::size_t left = bytes_ - word_ * 8;
        if (left >= 8) {
            const std::uint64_t stored =
                std::endian::native == std::endian::big ? value : __builtin_bswap64(value);
            std::memcpy(at, &stored, 8);
        } else {
            for (std::size_t i = 0; i < left; ++i)
                at[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
        }
        ++word_;
    }

    std::uint8_t* row_;
    std::size_t bytes_;
    std::size_t word_ = 0;       // the word that pending_ belongs to
    std::uint64_t pending_ = 0;  // the black pixels of that word so far
};

}  // namespace

void CCITTG4Dec::PaintLine() {
    const std::int32_t w = lists.width;
    RowWriter writer(paintRow, w);
    // Odd elements start black runs, even ones end them; an odd count leaves the line black
    // from its last element to the end.
    const std::int32_t* elements = lists.coding + 1;
    const std::int32_t n = lists.count;
    for (std::int32_t k = 0; k < n; k += 2) {
        const std::int32_t start = elements[k];
        const std::int32_t end = k + 1 < n ? elements[k + 1] : w;
        if (start < end) writer.Black(start, end);
    }
    writer.Finish();
}

int CCITTG4Dec::DecodeLine() {
    // The state lives in locals while the line is decoded, so that it stays in registers;
    // the fields get it back whenever a bit-by-bit read needs them and when the line ends.
    std::uint64_t bits = bitBuffer;
    std::int32_t bitCount = bitsBuffered;
    const std::int32_t w = lists.width;
    const std::int32_t* const ref = lists.reference;
    std::int32_t* coding = lists.coding;  // moves when the array grows
    const std::int32_t referenceLast = lists.referenceLast;
    const std::int32_t mostElements = lists.MostElements();
    std::int32_t count = lists.count;
    std::int32_t position = 0;  // a0
    std::int32_t runColour = 0;
    std::int32_t b = 1;  // bIndex
    std::int32_t lastA1 = a1;

    const auto saveBits = [&] {
        bitBuffer = bits;
        bitsBuffered = bitCount;
    };
    const auto restoreBits = [&] {
        bits = bitBuffer;
        bitCount = bitsBuffered;
    };
    const auto finish = [&](int result) {
        saveBits();
        lists.count = count;
        a0 = position;
        a1 = lastA1;
        colour = runColour;
        bIndex = b;
        return result;
    };
    // TakeBits on the locals: eight more bytes at once while the input buffer holds them.
    const auto take = [&](std::int32_t n) {
        bits >>= n;
        bitCount -= n;
        if (bitCount < bitsWanted) {
            if (bytePos + 8 <= static_cast<std::uint32_t>(byteCount)) {
                bits |= LoadLittleEndian64(buffer + bytePos) << bitCount;
                bytePos += static_cast<std::uint32_t>(63 - bitCount) >> 3;
                bitCount |= 56;
            } else {
                saveBits();
                LoadBits();
                restoreBits();
            }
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
    // Room for one more element in the coding array; false when it cannot grow.
    const auto makeRoom = [&]() -> bool {
        if (count + 4 < lists.codingCapacity) return true;
        lists.count = count;
        if (!lists.MakeRoomForElement()) return false;
        coding = lists.coding;
        return true;
    };
    // DecodeVertical without the painting: lineComplete when the mode was applied.
    const auto vertical = [&](G4Mode mode) -> int {
        if (b > referenceLast) return lineDamaged;
        lastA1 = ref[b] + static_cast<std::int32_t>(mode);
        if (lastA1 < position || lastA1 > w || count >= mostElements) return lineDamaged;
        if (!makeRoom()) return lineOutOfMemory;
        position = lastA1;
        runColour = 1 - runColour;
        coding[++count] = position;
        b = NextB1AfterVertical(ref, b, mode, position, w);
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
        // V0 is by far the most common mode: it is tested first.
        if (mode == G4Mode::V0) {
            if (const int result = vertical(G4Mode::V0); result != lineComplete)
                return finish(result);
            continue;
        }
        switch (mode) {
            case G4Mode::V0:
                break;
            case G4Mode::VR1:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VR1); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::VL1:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VL1); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::VR2:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VR2); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::VL2:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VL2); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::VR3:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VR3); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::VL3:  // one call per mode: each with its b1 rule inlined
                if (const int result = vertical(G4Mode::VL3); result != lineComplete)
                    return finish(result);
                break;
            case G4Mode::Pass: {
                if (b + 1 > referenceLast) return finish(lineDamaged);
                if (ref[b + 1] < position) return finish(lineDamaged);
                position = ref[b + 1];  // b2
                b += 2;
                break;
            }
            case G4Mode::Horizontal: {
                for (int run = 0; run < 2; ++run) {
                    const std::int32_t n = readRunLength(runColour);
                    if (n < 0 || n > w - position || count >= mostElements)
                        return finish(lineDamaged);
                    if (!makeRoom()) return finish(lineOutOfMemory);
                    position += n;
                    runColour = 1 - runColour;
                    coding[++count] = position;
                }
                while (b <= referenceLast && ref[b] <= position && ref[b] < w) b += 2;
                break;
            }
            case G4Mode::EndOfBlock:
                return finish(lineEndOfBlock);
        }
    } while (position < w);

    finish(lineComplete);
    if (emitChangingElements == 0) PaintLine();
    return lineComplete;
}

}  // namespace qz
