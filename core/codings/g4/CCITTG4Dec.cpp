// The row loop of the Group 4 decoder: lines decoded one after another (G4LineDecoder.cpp)
// and either pushed to the sink (Decode, PutLine) or pulled one per call (StartLines,
// NextLine). The lines change roles by exchanging two pointers.
//
// Damaged data, the end-of-block pattern and the end of the data end the decode at the line
// where they show; that line is not delivered.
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
    return true;
}

int CCITTG4Dec::DecodeRow() {
    const int line = DecodeLineOfRows();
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
    lists.Release();
}

bool CCITTG4Dec::DecodeRows() {
    if (!BeginRows()) return false;
    bool memoryObtained = true;
    std::int32_t rows = 0;
    // The line decode paints a line only once it is complete, so it may paint straight into
    // the row the sink will keep.
    const bool paintInPlace = emitChangingElements == 0;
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

bool CCITTG4Dec::StartLines(std::int32_t lineWidth, bool wholeWidth) {
    width = rowWidth = lineWidth;
    height = 0;
    emitChangingElements = 0;
    fillOrder = 2;
    bytePos = 0;
    paintBit = 0;
    paintByte = 0;
    if (lineWidth <= 0 || lineWidth > maxLineWidth) return false;
    PrimeInput();
    lists.wholeWidth = wholeWidth;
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

}  // namespace qz
