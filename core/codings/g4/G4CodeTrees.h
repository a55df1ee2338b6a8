// The two code trees of the modified Huffman run-length code (the terminating, make-up and
// extended make-up code words of each colour) that horizontal mode reads its runs with. A
// code word is the path from the root, its first bit first; a leaf holds the run length
// the word stands for. Both trees are constant data, laid down when the code is built.
#ifndef QZ_G4_G4_CODE_TREES_H
#define QZ_G4_G4_CODE_TREES_H

#include <cstdint>

namespace qz {

struct G4CodeNode {
    std::int32_t value;  // g4InnerNode, or at a leaf the run length in pixels
    const G4CodeNode* zeroChild;
    const G4CodeNode* oneChild;
};

constexpr std::int32_t g4InnerNode = -1;

// 104 code words per colour: each tree has 104 leaves and 104 inner nodes. The node reached
// by seven 0 bits has no child for a further 0 bit: no code word starts with eight 0 bits.
constexpr int g4CodeWordsPerColour = 104;
constexpr int g4CodeTreeNodes = 2 * g4CodeWordsPerColour;

struct G4CodeTree {
    G4CodeNode nodes[g4CodeTreeNodes];  // nodes[0] is the root
};

extern const G4CodeTree whiteCodeTree;
extern const G4CodeTree blackCodeTree;

}  // namespace qz

#endif
