// The bit source of the Group 4 decoder: 1024-byte fills through ReadData, one bit at a
// time most significant first from each (bit-reversed) byte, and the run lengths read by
// walking the code trees.
//
// The end of the data is not detected. A fill that delivers nothing leaves the buffer as the
// last fill that delivered data left it and loads its first byte; every later load repeats
// the empty fill, so from then on the source yields that byte over and over. The decode
// ends by its row limit or by an end-of-block pattern, not by the end of the data.
#include <algorithm>

#include "CCITTG4Dec.h"

namespace qz {

void CCITTG4Dec::Refill() {
    bytePos = 0;
    // A source that claims more than the buffer holds, or fewer than none, is held to it.
    byteCount = std::clamp(ReadData(buffer, inputBufferSize), 0, inputBufferSize);
}

void CCITTG4Dec::PrimeInput() {
    // A first fill that delivers no byte loads buffer[0] as the object was made, which is 0:
    // the source then yields 0 bits, read as the end-of-block pattern.
    byteCount = std::clamp(ReadData(buffer, inputBufferSize), 0, inputBufferSize);
    LoadByte();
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
