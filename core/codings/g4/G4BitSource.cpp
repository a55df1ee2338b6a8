// The bit source of the Group 4 decoder: 1024-byte fills through ReadData, moved into a
// 64-bit bit buffer that gives the coded bits in their order, and the run lengths read by
// walking the code trees.
//
// A fill is made at the moment the last bit of the previous fill is taken, exactly as if the
// bytes were loaded one at a time as their first bit is needed: the bit buffer is topped up
// ahead from the bytes the input buffer holds, but never from a fill that is not yet due.
//
// The end of the data: the first fill that delivers nothing ends it for good. From then on
// the source gives 0 bits (which read as the end-of-block pattern, or as a code word that
// cannot be right, within 24 bits) and counts each one, so the line decoder can tell that
// a line took bits the data does not hold: such a line is not delivered, and the decode
// ends there. Nothing is ever made up from bytes the data held only once.
#include <algorithm>

#include "core/codings/g4/CCITTG4Dec.h"

namespace qz {

void CCITTG4Dec::Refill() {
    bytePos = 0;
    // A source that claims more than the buffer holds, or fewer than none, is held to it.
    byteCount = std::clamp(ReadData(buffer, inputBufferSize), 0, inputBufferSize);
    if (fillOrder != 2) {
        for (std::int32_t i = 0; i < byteCount; ++i) buffer[i] = bitReversal[buffer[i]];
    }
}

void CCITTG4Dec::LoadBits() {
    // Past the end, the bit buffer holds only 0 bits; it is topped up with more of them.
    constexpr std::int32_t bitsPastEndHeld = 56;
    if (dataEnded) {
        bitsSuppliedPastEnd += static_cast<std::uint64_t>(bitsPastEndHeld - bitsBuffered);
        bitsBuffered = bitsPastEndHeld;
        return;
    }
    if (bitsBuffered == 0 && bytePos >= static_cast<std::uint32_t>(byteCount)) {
        Refill();
        bitBuffer = 0;
        if (byteCount == 0) {
            dataEnded = true;
            bitsSuppliedPastEnd = bitsPastEndHeld;
            bitsBuffered = bitsPastEndHeld;
            return;
        }
    }
    // At most 63 bits, so that any count of bits held can be taken in one shift.
    while (bitsBuffered <= 55 && bytePos < static_cast<std::uint32_t>(byteCount)) {
        bitBuffer |= static_cast<std::uint64_t>(buffer[bytePos]) << bitsBuffered;
        bytePos += 1;
        bitsBuffered += 8;
    }
}

void CCITTG4Dec::PrimeInput() {
    // The bit buffer starts empty with no byte left to move, so the first load fills. A
    // first fill that delivers no byte ends the data at once: no line can be delivered.
    bitBuffer = 0;
    bitsBuffered = 0;
    bytePos = 0;
    byteCount = 0;
    dataEnded = false;
    bitsSuppliedPastEnd = 0;
    LoadBits();
}

std::int32_t CCITTG4Dec::ReadRunCode(std::int32_t runColour) {
    currentNode = runColour != 0 ? &blackCodeTree.nodes[0] : &whiteCodeTree.nodes[0];
    while (currentNode->value == g4InnerNode) {
        currentNode = ReadBit() != 0 ? currentNode->oneChild : currentNode->zeroChild;
        // Only the node after seven 0 bits lacks a child: no code word starts with eight 0
        // bits. Such data is damaged, and the caller ends the decode.
        if (currentNode == nullptr) return invalidRun;
    }
    return currentNode->value;
}

std::int32_t CCITTG4Dec::ReadRunLength(std::int32_t runColour) {
    std::int32_t total = 0;
    for (;;) {
        const std::int32_t value = ReadRunCode(runColour);
        if (value == invalidRun) return invalidRun;
        total += value;  // at most maxLineWidth + 2560: no overflow
        if (value <= 63 || total > lists.width) return total;
    }
}

}  // namespace qz
