// The two-dimensional (Group 4) bilevel decoder: a bit source over a 1024-byte input buffer
// and a line decoder that paints each line into a packed 1-bit row. Concrete classes say
// where the coded bytes come from (ReadData) and where the rows go (PutLine); the decoding
// itself is here and in G4BitSource.cpp, CCITTG4Dec.cpp (the row loop, pushed through
// PutLine or pulled line by line) and G4LineDecoder.cpp (one line, driven by look-up tables).
// The one Group 4 decoder of every reader: whole images, tiles and line streams.
//
// Coded data: each line is coded against the line above it with the pass, horizontal and
// vertical modes; the first line against an all-white line. There is no alignment between
// lines, no uncompressed mode and no EOL handling; the 24-bit end-of-block pattern (or any
// mode position starting with six 0 bits) ends the data. Bytes are taken least significant
// bit first.
//
// A decode never reads or writes outside its arrays, scratch rows and row buffer, whatever
// the data, and its work is bounded by a small multiple of lines * (width + a constant).
// Data that breaks the coding rules ends the decode at the line where it shows; the rows
// delivered before that line stay delivered. The end of the coded data ends the decode in
// the same way: a line that needs a bit past the end of the data is not delivered.
//
// Working memory follows the coded data, not the width a header claims: the changing-
// element lists grow as elements arrive, the rows of whole bytes that runs are copied from
// grow to the longest run painted, and the row buffer is obtained but not touched up front.
#ifndef QZ_G4_CCITT_G4_DEC_H
#define QZ_G4_CCITT_G4_DEC_H

#include <cstddef>
#include <cstdint>

#include "core/codings/g4/BitReversal.h"
#include "core/codings/g4/ChangingElementLists.h"
#include "core/codings/g4/G4CodeTables.h"
#include "core/codings/g4/G4CodeTrees.h"

namespace qz {

// Index of b1 after a vertical mode `mode` that left a0 at `a0`, from the index `b` it had
// before: the first element of the reference line `ref` beyond the new a0 of the colour
// opposite to the new colour. The reference elements only ever step forward here while
// they are not the width `w`, and the three terminators stop every step before it leaves
// the line.
inline std::int32_t NextB1AfterVertical(const std::int32_t* ref, std::int32_t b, G4Mode mode,
                                        std::int32_t a0, std::int32_t w) {
    switch (mode) {
        case G4Mode::V0:
        case G4Mode::VL1:
            if (ref[b] != w) b += 1;
            break;
        case G4Mode::VR1:
        case G4Mode::VR2:
            b += 1;
            if (ref[b] <= a0 && ref[b] != w) b += 2;  // once: the element after is beyond
            break;
        case G4Mode::VR3:
            b += 1;
            while (ref[b] <= a0 && ref[b] != w) b += 2;
            break;
        default:  // VL2, VL3: the element before b1 may lie beyond the new a0
            if (ref[b - 1] > a0) {
                b -= 1;
            } else if (ref[b] != w) {
                b += 1;
            }
            break;
    }
    return b;
}

class CCITTG4Dec {
public:
    static constexpr std::int32_t inputBufferSize = 1024;
    // Widest line decoded. Positions, run totals and the arrays' extra entries then stay
    // well inside 32 bits; a wider line counts as memory that cannot be obtained.
    static constexpr std::int32_t maxLineWidth = 1 << 30;

    // Results of DecodeLine.
    static constexpr int lineComplete = 0;
    static constexpr int lineEndOfBlock = static_cast<int>(G4Mode::EndOfBlock);
    static constexpr int lineDamaged = -1;  // the codes break the rules; the decode ends
    static constexpr int lineOutOfMemory = -2;
    static constexpr int linePastEnd = -3;  // the line took bits past the end of the data
    // ReadRunCode and ReadRunLength: a code word starting with eight 0 bits.
    static constexpr std::int32_t invalidRun = -1;

    CCITTG4Dec(const CCITTG4Dec&) = delete;
    CCITTG4Dec& operator=(const CCITTG4Dec&) = delete;

    // Decodes lines of `lineWidth` pixels until the end-of-block pattern, damaged data, or
    // `rowLimit` delivered rows, handing each row to PutLine. False only when the working
    // memory cannot be obtained; nothing is then delivered.
    bool Decode(std::int32_t lineWidth, std::int32_t rowLimit);
    // The same decode pulled one line per call: StartLines, then NextLine for each line
    // (until it gives anything but lineComplete), then StopLines, which releases the working
    // memory. With `wholeWidth` the changing-element lists are obtained at once for the whole
    // width, so that no line needs memory; otherwise they grow with the coded data, as in
    // Decode. A line's pixels go straight into the caller's row. False from StartLines when
    // the width is too large or the memory cannot be obtained.
    bool StartLines(std::int32_t lineWidth, bool wholeWidth = true);
    // Decodes the next line into `row` ((width + 7) / 8 bytes, all written when the line is
    // complete, undefined otherwise): lineComplete, linePastEnd, lineEndOfBlock, lineDamaged
    // or (lists that grow) lineOutOfMemory.
    int NextLine(std::uint8_t* row);
    void StopLines();
    // Charges the decode's working buffers to `budget` (none: not limited beyond memory).
    void UseWorkingMemoryBudget(WorkingMemoryBudget* budget) { workingMemory = budget; }
    // Coded bits taken after the end of the data: they read as 0, and a line that took any
    // of them is not delivered.
    std::uint64_t BitsTakenPastEnd() const {
        return dataEnded ? bitsSuppliedPastEnd - static_cast<std::uint64_t>(bitsBuffered) : 0;
    }

    // Bit source.
    void PrimeInput();
    int ReadBit() {
        const auto bit = static_cast<int>(bitBuffer & 1u);
        TakeBits(1);
        return bit;
    }
    // One code word of the black tree (colour non-zero) or the white tree, walked bit by
    // bit: its run length, or invalidRun.
    std::int32_t ReadRunCode(std::int32_t runColour);
    // One whole run: its make-up code words and its terminating code word, added up, or
    // invalidRun. Reading stops early once the total exceeds the line width (no line can
    // hold such a run), so a stream of make-up words cannot keep it busy.
    std::int32_t ReadRunLength(std::int32_t runColour);

    // Line decoder. DecodeLine reads its codes through the look-up tables and paints the
    // line once it is complete. ReadMode reads one mode code bit by bit (where the table
    // cannot be used, near the end of a fill).
    G4Mode ReadMode();
    // False when working memory cannot be obtained.
    bool DecodeRows();
    // The steps of DecodeRows: obtain the lists, decode one line (lineComplete, or why not),
    // make the line just decoded the reference line, release.
    bool BeginRows();
    int DecodeRow();
    void AcceptRow();
    void EndRows();
    int DecodeLine();
    // Paints a complete line into paintRow from its changing elements.
    void PaintLine();

protected:
    CCITTG4Dec() = default;
    ~CCITTG4Dec() = default;  // releases nothing: every buffer is gone when Decode returns

    // Copies up to `count` further coded bytes into `destination`; how many, 0 at the end.
    virtual int ReadData(std::uint8_t* destination, int count) = 0;
    // A finished row of `pixels` pixels, packed most significant bit first; false stops.
    virtual bool PutLine(const std::uint8_t* row, std::int32_t pixels) = 0;
    // A finished line's changing elements (without the leading -1 and the terminators).
    virtual bool PutChangingElements(const std::int32_t* elements, std::int32_t elementCount) = 0;
    // Where a sink that keeps rows wants row `row` (counted from 0) painted, so that PutLine
    // gets that very row and copies nothing; null: the row buffer. The row needs room for
    // (width + 7) / 8 bytes. A line painted there that is not delivered leaves it white
    // (all bytes 0).
    virtual std::uint8_t* RowToPaintInPlace(std::int32_t row) {
        static_cast<void>(row);
        return nullptr;
    }

    // The line decode that DecodeRow runs: DecodeLine. The test support's stepwise
    // reference decoder puts its own in; one that paints run by run serves only sinks that
    // paint no row in place (RowToPaintInPlace gives null).
    virtual int DecodeLineOfRows() { return DecodeLine(); }

    void Refill();
    // Moves bytes of the input buffer into the bit buffer while they fit; once both are
    // empty, refills the input buffer first.
    void LoadBits();
    void TakeBits(std::int32_t count) {
        bitBuffer >>= count;
        bitsBuffered -= count;
        if (bitsBuffered < bitsWanted) LoadBits();
    }
    // The bit buffer is topped up when it holds fewer bits than this, as far as the input
    // buffer's bytes go: enough for every code while any are left.
    static constexpr std::int32_t bitsWanted = 32;

    // The fields in their order; they start at zero and Decode sets what it needs.
    ChangingElementLists lists;
    std::int32_t emitChangingElements = 0;  // non-zero: deliver elements, paint nothing
    // 2: each byte's bits are read least significant first, as Intergraph files store them;
    // any other value: most significant first.
    std::int32_t fillOrder = 0;
    const G4CodeNode* currentNode = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;  // the most rows to deliver
    std::uint8_t* rowBuffer = nullptr;
    std::int32_t rowWidth = 0;
    std::uint8_t* paintRow = nullptr;
    // The next coded bits, the first in bit 0: the bytes of the input buffer in their order,
    // each from its least significant bit on (the fill turns the bytes over when fillOrder
    // is not 2). Bits above bitsBuffered are 0 or those of the bytes that follow in the
    // input buffer.
    std::uint64_t bitBuffer = 0;
    std::int32_t bitsBuffered = 0;  // at least 1 between reads once the source is primed
    std::uint32_t bytePos = 0;      // next byte of buffer to move into the bit buffer
    std::int32_t byteCount = 0;     // bytes the last fill delivered
    std::uint8_t buffer[inputBufferSize] = {};
    std::int32_t colour = 0;  // of the run that begins at a0: 0 white, 1 black
    std::int32_t a0 = 0;
    std::int32_t bIndex = 0;  // index of b1 in lists.reference
    std::int32_t paintBit = 0;
    std::int32_t paintByte = 0;

    // The end of the data: once a fill delivers nothing, the source gives 0 bits and counts
    // every one it supplies, so that the lines that took any can be told from those that
    // ended with the data's last bit.
    bool dataEnded = false;
    std::uint64_t bitsSuppliedPastEnd = 0;
    WorkingMemoryBudget* workingMemory = nullptr;
};

}  // namespace qz

#endif
