// The two-dimensional (Group 4) bilevel decoder: a bit source over a 1024-byte input buffer
// and a line decoder that paints each line into a packed 1-bit row. Concrete classes say
// where the coded bytes come from (ReadData) and where the rows go (PutLine); the decoding
// itself is here and in G4BitSource.cpp and G4LineDecoder.cpp.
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
// delivered before that line stay delivered.
#ifndef QZ_G4_CCITT_G4_DEC_H
#define QZ_G4_CCITT_G4_DEC_H

#include <cstdint>

#include "BitReversal.h"
#include "ChangingElementLists.h"
#include "G4CodeTrees.h"

namespace qz {

enum class G4Mode : std::int32_t {
    VL3 = -3,
    VL2 = -2,
    VL1 = -1,
    V0 = 0,
    VR1 = 1,
    VR2 = 2,
    VR3 = 3,
    Pass = 4,
    Horizontal = 5,
    EndOfBlock = 6,
};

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
    // ReadRunCode and ReadRunLength: a code word starting with eight 0 bits.
    static constexpr std::int32_t invalidRun = -1;

    CCITTG4Dec(const CCITTG4Dec&) = delete;
    CCITTG4Dec& operator=(const CCITTG4Dec&) = delete;

    // Decodes lines of `lineWidth` pixels until the end-of-block pattern, damaged data, or
    // `rowLimit` delivered rows, handing each row to PutLine. False only when the working
    // memory cannot be obtained; nothing is then delivered.
    bool Decode(std::int32_t lineWidth, std::int32_t rowLimit);

    // Bit source.
    void PrimeInput();
    int ReadBit() {
        const int bit = (currentByte >> (7 - bitIndex)) & 1;  // mask 0x80 >> bitIndex
        if (bitIndex == 7) {
            bitIndex = 0;
            // The next byte is loaded, and a refill made, as soon as the eighth bit is taken.
            if (bytePos >= static_cast<std::uint32_t>(byteCount)) Refill();
            LoadByte();
        } else {
            ++bitIndex;
        }
        return bit;
    }
    // One code word of the black tree (colour non-zero) or the white tree: its run length,
    // or invalidRun.
    std::int32_t ReadRunCode(std::int32_t runColour);
    // One whole run: its make-up code words and its terminating code word, added up, or
    // invalidRun. Reading stops early once the total exceeds the line width (no line can
    // hold such a run), so a stream of make-up words cannot keep it busy.
    std::int32_t ReadRunLength(std::int32_t runColour);

    // Line decoder.
    G4Mode ReadMode();
    // False when working memory cannot be obtained.
    bool DecodeRows();
    int DecodeLine();
    bool DecodeVertical(std::int32_t offset);
    bool DecodeHorizontal();
    bool DecodePass();
    void PaintRun(std::int32_t length, std::int32_t runColour);

protected:
    CCITTG4Dec() = default;
    ~CCITTG4Dec() = default;  // releases nothing: every buffer is gone when Decode returns

    // Copies up to `count` further coded bytes into `destination`; how many, 0 at the end.
    virtual int ReadData(std::uint8_t* destination, int count) = 0;
    // A finished row of `pixels` pixels, packed most significant bit first; false stops.
    virtual bool PutLine(const std::uint8_t* row, std::int32_t pixels) = 0;
    // A finished line's changing elements (without the leading -1 and the terminators).
    virtual bool PutChangingElements(const std::int32_t* elements, std::int32_t elementCount) = 0;

    void Refill();
    void LoadByte() {
        currentByte = buffer[bytePos];
        bytePos += 1;
        if (fillOrder == 2) currentByte = bitReversal[currentByte];
    }

    // The fields in their order; they start at zero and Decode sets what it needs.
    ChangingElementLists lists;
    std::int32_t emitChangingElements = 0;  // non-zero: deliver elements, paint nothing
    std::int32_t fillOrder = 0;             // 2: every loaded byte is bit-reversed
    const G4CodeNode* currentNode = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;  // the most rows to deliver
    std::uint8_t* rowBuffer = nullptr;
    std::int32_t rowWidth = 0;
    const std::uint8_t* zeroRow = nullptr;  // width / 8 bytes of 0x00
    std::uint8_t* paintRow = nullptr;
    const std::uint8_t* onesRow = nullptr;  // width / 8 bytes of 0xFF
    std::int32_t bitIndex = 0;              // bits already taken from currentByte
    std::uint32_t bytePos = 0;              // next byte of buffer to load
    std::uint8_t currentByte = 0;
    std::int32_t byteCount = 0;  // bytes the last fill delivered
    // Zero before the first fill, so a decode whose data delivers no byte at all reads 0
    // bits: the end-of-block pattern, and nothing is decoded.
    std::uint8_t buffer[inputBufferSize] = {};
    std::int32_t colour = 0;  // of the run that begins at a0: 0 white, 1 black
    std::int32_t a0 = 0;
    std::int32_t a1 = 0;
    std::int32_t bIndex = 0;  // index of b1 in lists.reference
    std::int32_t paintBit = 0;
    std::int32_t paintByte = 0;
};

}  // namespace qz

#endif
