// The two-dimensional line decoder: the line loop that hands finished rows to the sink, and
// the line decoded step by step: mode codes read bit by bit, the three coding modes, and the
// painting of each run into the row buffer as it is decoded. The table-driven DecodeLine
// (G4TableLineDecoder.cpp) follows these steps exactly; this form is the reference it is
// tested against.
//
// b1 (the first changing element of the reference line to the right of a0 whose colour is
// opposite to a0's) is carried from mode to mode in bIndex and never searched for from the
// start of the line; the lines change roles by exchanging two pointers.
//
// Damaged data: any mode that would move a0 backwards or beyond the width, store more
// changing elements than the coding array holds, or take b1 or b2 from beyond the
// reference line's last terminator ends the decode there, and the line it was in is not
// delivered. Since every mode then either stores an element or moves bIndex on by two, a
// line that never reaches the width is ended by those same limits.
#include <cstring>

#include "CCITTG4Dec.h"
#include "platform/Memory.h"

namespace qz {

bool CCITTG4Dec::Decode(std::int32_t lineWidth, std::int32_t rowLimit) {
    width = rowWidth = lineWidth;
    height = rowLimit;
    emitChangingElements = 0;
    fillOrder = 2;
    bytePos = 0;
    paintBit = 0;
    paintByte = 0;
    // Lines without pixels, or no row to deliver: nothing the decode could do is seen, so it
    // is not made (and obtains no memory for lines that would never be stored).
    if (lineWidth <= 0 || rowLimit <= 0) return true;
    if (lineWidth > maxLineWidth) return false;
    PrimeInput();
    // The row buffer holds the packed row. It is cleared once: painting never reaches the
    // bits beyond the width, so they are 0 in every row delivered.
    const std::size_t rowBytes = (static_cast<std::size_t>(lineWidth) + 7) / 8;
    WorkBuffer<std::uint8_t> row;
    if (!row.Allocate(rowBytes)) return false;
    std::memset(row.Get(), 0, rowBytes);
    rowBuffer = row.Get();
    const bool decoded = DecodeRows();
    rowBuffer = nullptr;
    return decoded;
}

bool CCITTG4Dec::DecodeRows() {
    lists.width = width;
    rowWidth = width;
    if (!lists.Allocate()) return false;
    paintRow = rowBuffer;
    const auto wholeBytes = static_cast<std::size_t>(width) / 8;
    WorkBuffer<std::uint8_t> zeros;
    WorkBuffer<std::uint8_t> ones;
    if (!zeros.Allocate(wholeBytes) || !ones.Allocate(wholeBytes)) {
        lists.Release();
        return false;
    }
    std::memset(zeros.Get(), 0x00, wholeBytes);
    std::memset(ones.Get(), 0xFF, wholeBytes);
    zeroRow = zeros.Get();
    onesRow = ones.Get();

    std::int32_t rows = 0;
    for (;;) {
        if ((decodeStepwise != 0 ? DecodeLineStepwise() : DecodeLine()) != lineComplete) break;
        // Once `height` rows are out, one more line is decoded (or the end of block read)
        // before the loop ends; that line is not delivered.
        if (rows >= height) break;
        const bool goOn = emitChangingElements == 0
                              ? PutLine(rowBuffer, rowWidth)
                              : PutChangingElements(lists.coding + 1, lists.count);
        if (!goOn) break;
        rows += 1;
        lists.CloseLineAndExchange();
        paintBit = 0;
        paintByte = 0;
    }

    zeroRow = nullptr;
    onesRow = nullptr;
    lists.Release();
    return true;
}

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

int CCITTG4Dec::DecodeLineStepwise() {
    bIndex = 1;
    colour = 0;
    a0 = 0;
    // The first run of a line gets no special treatment: a0 starts at 0, and every mode
    // measures its first run from pixel 0.
    do {
        const G4Mode mode = ReadMode();
        bool ok = true;
        switch (mode) {
            case G4Mode::Pass:
                ok = DecodePass();
                break;
            case G4Mode::Horizontal:
                ok = DecodeHorizontal();
                break;
            case G4Mode::EndOfBlock:
                return lineEndOfBlock;
            default:
                ok = DecodeVertical(static_cast<std::int32_t>(mode));
                break;
        }
        if (!ok) return lineDamaged;
    } while (a0 < lists.width);
    return lineComplete;
}

bool CCITTG4Dec::DecodePass() {
    const std::int32_t* ref = lists.reference;
    if (bIndex + 1 > lists.referenceLast) return false;
    const std::int32_t n = ref[bIndex + 1] - a0;  // b2 - a0
    if (n < 0) return false;
    PaintRun(n, colour);
    a0 += n;
    bIndex += 2;
    return true;
}

bool CCITTG4Dec::DecodeVertical(std::int32_t offset) {
    const std::int32_t* ref = lists.reference;
    const std::int32_t w = lists.width;
    if (bIndex > lists.referenceLast) return false;
    a1 = ref[bIndex] + offset;
    if (a1 < a0 || a1 > w || lists.count >= lists.MostElements()) return false;
    PaintRun(a1 - a0, colour);
    a0 = a1;
    colour = 1 - colour;
    lists.count += 1;
    lists.coding[lists.count] = a0;

    bIndex = NextB1AfterVertical(ref, bIndex, static_cast<G4Mode>(offset), a0, w);
    return true;
}

bool CCITTG4Dec::DecodeHorizontal() {
    for (int run = 0; run < 2; ++run) {
        const std::int32_t n = ReadRunLength(colour);
        if (n < 0 || n > lists.width - a0 || lists.count >= lists.MostElements()) return false;
        PaintRun(n, colour);
        a0 += n;
        colour = 1 - colour;
        lists.count += 1;
        lists.coding[lists.count] = a0;
    }
    const std::int32_t* ref = lists.reference;
    const std::int32_t w = lists.width;
    while (bIndex <= lists.referenceLast && ref[bIndex] <= a0 && ref[bIndex] < w) bIndex += 2;
    return true;
}

void CCITTG4Dec::PaintRun(std::int32_t length, std::int32_t runColour) {
    if (emitChangingElements != 0) return;
    // The callers keep a0 (which is the paint position) within the width, so a run never
    // leaves the row's (width + 7) / 8 bytes, and its whole bytes never exceed width / 8.
    const auto putPixel = [this, runColour] {
        const auto mask = static_cast<std::uint8_t>(0x80u >> paintBit);
        if (runColour != 0) {
            paintRow[paintByte] |= mask;
        } else {
            paintRow[paintByte] &= static_cast<std::uint8_t>(~mask);
        }
        if (paintBit == 7) {
            paintBit = 0;
            paintByte += 1;
        } else {
            paintBit += 1;
        }
    };
    std::int32_t n = length;
    while (n > 0 && paintBit != 0) {
        putPixel();
        n -= 1;
    }
    const std::int32_t wholeBytes = n / 8;
    if (wholeBytes > 0) {
        std::memcpy(paintRow + paintByte, runColour != 0 ? onesRow : zeroRow,
                    static_cast<std::size_t>(wholeBytes));
        paintByte += wholeBytes;
    }
    for (std::int32_t r = n % 8; r > 0; --r) putPixel();
}

}  // namespace qz
