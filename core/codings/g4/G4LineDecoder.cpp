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
#include <algorithm>
#include <cstring>

#include "core/codings/g4/CCITTG4Dec.h"
#include "core/platform/Memory.h"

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
    // The row buffer holds the packed row. Only its last byte is cleared: every complete
    // line paints each pixel, and painting never reaches the bits beyond the width, so
    // they are 0 in every row delivered. The rest is not touched before a line is painted.
    const std::size_t rowBytes = (static_cast<std::size_t>(lineWidth) + 7) / 8;
    WorkBuffer<std::uint8_t> row;
    if (!row.Allocate(rowBytes, workingMemory)) return false;
    row[rowBytes - 1] = 0;
    rowBuffer = row.Get();
    const bool decoded = DecodeRows();
    rowBuffer = nullptr;
    return decoded;
}

bool CCITTG4Dec::BeginRows() {
    lists.width = width;
    lists.budget = workingMemory;
    rowWidth = width;
    if (!lists.Allocate()) return false;
    paintRow = rowBuffer;
    workingMemoryFailed = false;
    return true;
}

int CCITTG4Dec::DecodeRow() {
    const int line = decodeStepwise != 0 ? DecodeLineStepwise() : DecodeLine();
    // A line that took bits past the end of the data is none of the file's, however it
    // ended; nor is anything after it.
    if (line != lineOutOfMemory && BitsTakenPastEnd() != 0) return linePastEnd;
    return line;
}

void CCITTG4Dec::AcceptRow() {
    lists.CloseLineAndExchange();
    paintBit = 0;
    paintByte = 0;
}

void CCITTG4Dec::EndRows() {
    ReleaseRunRows();
    lists.Release();
}

bool CCITTG4Dec::DecodeRows() {
    if (!BeginRows()) return false;
    bool memoryObtained = true;
    std::int32_t rows = 0;
    // The table-driven decode paints a line only once it is complete, so it may paint
    // straight into the row the sink will keep; the stepwise decode paints run by run and
    // keeps to the row buffer.
    const bool paintInPlace = emitChangingElements == 0 && decodeStepwise == 0;
    for (;;) {
        std::uint8_t* const inPlace = paintInPlace && rows < height ? RowToPaintInPlace(rows) : nullptr;
        paintRow = inPlace != nullptr ? inPlace : rowBuffer;
        const int line = DecodeRow();
        // A line painted and then found to have taken bits past the end of the data is not
        // delivered: its row is made white again.
        if (inPlace != nullptr && line == linePastEnd) {
            std::memset(inPlace, 0, (static_cast<std::size_t>(rowWidth) + 7) / 8);
        }
        if (line == lineOutOfMemory) {
            memoryObtained = false;
            break;
        }
        // The end of the data, the end-of-block pattern or damaged codes end the decode,
        // and the line they are in is not delivered.
        if (line != lineComplete) break;
        // Once `height` rows are out, one more line is decoded (or the end of block read)
        // before the loop ends; that line is not delivered.
        if (rows >= height) break;
        const bool goOn = emitChangingElements == 0
                              ? PutLine(paintRow, rowWidth)
                              : PutChangingElements(lists.coding + 1, lists.count);
        if (!goOn) break;
        rows += 1;
        AcceptRow();
    }
    EndRows();
    return memoryObtained;
}

bool CCITTG4Dec::StartLines(std::int32_t lineWidth) {
    width = rowWidth = lineWidth;
    height = 0;
    emitChangingElements = 0;
    decodeStepwise = 0;  // the table-driven decode paints whole lines, which NextLine needs
    fillOrder = 2;
    bytePos = 0;
    paintBit = 0;
    paintByte = 0;
    if (lineWidth <= 0 || lineWidth > maxLineWidth) return false;
    PrimeInput();
    lists.wholeWidth = true;
    return BeginRows();
}

int CCITTG4Dec::NextLine(std::uint8_t* row) {
    paintRow = row;
    const int line = DecodeRow();
    if (line == lineComplete) AcceptRow();
    return line;
}

void CCITTG4Dec::StopLines() {
    EndRows();
}

bool CCITTG4Dec::MakeRunRows(std::size_t bytes) {
    // Grown to the longest run so far, at least doubling, never past the width's bytes:
    // a header's width alone obtains nothing.
    const auto most = static_cast<std::size_t>(width) / 8;
    const std::size_t grownBytes = std::min(std::max(bytes, 2 * runRowBytes), most);
    auto* zeros = static_cast<std::uint8_t*>(AllocateWorkMemory(grownBytes, workingMemory));
    auto* ones = static_cast<std::uint8_t*>(AllocateWorkMemory(grownBytes, workingMemory));
    if (zeros == nullptr || ones == nullptr) {
        FreeWorkMemory(zeros);
        FreeWorkMemory(ones);
        return false;
    }
    ReleaseRunRows();
    std::memset(zeros, 0x00, grownBytes);
    std::memset(ones, 0xFF, grownBytes);
    zeroRow = zeros;
    onesRow = ones;
    runRowBytes = grownBytes;
    return true;
}

void CCITTG4Dec::ReleaseRunRows() {
    FreeWorkMemory(zeroRow);
    FreeWorkMemory(onesRow);
    zeroRow = nullptr;
    onesRow = nullptr;
    runRowBytes = 0;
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
        if (!ok) return workingMemoryFailed ? lineOutOfMemory : lineDamaged;
    } while (a0 < lists.width);
    return lineComplete;
}

bool CCITTG4Dec::DecodePass() {
    const std::int32_t* ref = lists.reference;
    if (bIndex + 1 > lists.referenceLast) return false;
    const std::int32_t n = ref[bIndex + 1] - a0;  // b2 - a0
    if (n < 0 || !PaintRun(n, colour)) return false;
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
    if (!lists.MakeRoomForElement()) {
        workingMemoryFailed = true;
        return false;
    }
    if (!PaintRun(a1 - a0, colour)) return false;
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
        if (!lists.MakeRoomForElement()) {
            workingMemoryFailed = true;
            return false;
        }
        if (!PaintRun(n, colour)) return false;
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

bool CCITTG4Dec::PaintRun(std::int32_t length, std::int32_t runColour) {
    if (emitChangingElements != 0) return true;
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
    if (static_cast<std::size_t>(wholeBytes) > runRowBytes &&
        !MakeRunRows(static_cast<std::size_t>(wholeBytes))) {
        workingMemoryFailed = true;
        return false;
    }
    if (wholeBytes > 0) {
        std::memcpy(paintRow + paintByte, runColour != 0 ? onesRow : zeroRow,
                    static_cast<std::size_t>(wholeBytes));
        paintByte += wholeBytes;
    }
    for (std::int32_t r = n % 8; r > 0; --r) putPixel();
    return true;
}

}  // namespace qz
