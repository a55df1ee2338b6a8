// The run-length code words, written out as the bit strings the coding tables give, and the
// compile-time construction of the two trees from them. Building the trees checks the
// tables: a word that is a prefix of another, a duplicate, or a node with a missing child
// anywhere but after seven 0 bits stops the build.
//
// The look-up tables of the line decoder are built here too, at compile time: the run-length
// tables by walking the same tree layouts for every peek, the mode table from the mode code
// words.
#include "core/codings/g4/G4CodeTrees.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "core/codings/g4/G4CodeTables.h"

namespace qz {

namespace {

struct CodeWord {
    std::int32_t runLength;
    const char* bits;  // the code word, first bit first
};

using CodeTable = std::array<CodeWord, g4CodeWordsPerColour>;

constexpr int extendedMakeUpWords = 13;
using ColourCodeTable = std::array<CodeWord, g4CodeWordsPerColour - extendedMakeUpWords>;

// clang-format off
// The extended make-up code words, 1792 to 2560, the same for both colours.
constexpr std::array<CodeWord, extendedMakeUpWords> extendedMakeUpCodeWords{{
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},
    {1984, "000000010010"}, {2048, "000000010011"}, {2112, "000000010100"},
    {2176, "000000010101"}, {2240, "000000010110"}, {2304, "000000010111"},
    {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
}};

constexpr ColourCodeTable whiteColourCodeWords{{
    // Terminating code words, run lengths 0 to 63.
    {0, "00110101"},   {1, "000111"},     {2, "0111"},       {3, "1000"},
    {4, "1011"},       {5, "1100"},       {6, "1110"},       {7, "1111"},
    {8, "10011"},      {9, "10100"},      {10, "00111"},     {11, "01000"},
    {12, "001000"},    {13, "000011"},    {14, "110100"},    {15, "110101"},
    {16, "101010"},    {17, "101011"},    {18, "0100111"},   {19, "0001100"},
    {20, "0001000"},   {21, "0010111"},   {22, "0000011"},   {23, "0000100"},
    {24, "0101000"},   {25, "0101011"},   {26, "0010011"},   {27, "0100100"},
    {28, "0011000"},   {29, "00000010"},  {30, "00000011"},  {31, "00011010"},
    {32, "00011011"},  {33, "00010010"},  {34, "00010011"},  {35, "00010100"},
    {36, "00010101"},  {37, "00010110"},  {38, "00010111"},  {39, "00101000"},
    {40, "00101001"},  {41, "00101010"},  {42, "00101011"},  {43, "00101100"},
    {44, "00101101"},  {45, "00000100"},  {46, "00000101"},  {47, "00001010"},
    {48, "00001011"},  {49, "01010010"},  {50, "01010011"},  {51, "01010100"},
    {52, "01010101"},  {53, "00100100"},  {54, "00100101"},  {55, "01011000"},
    {56, "01011001"},  {57, "01011010"},  {58, "01011011"},  {59, "01001010"},
    {60, "01001011"},  {61, "00110010"},  {62, "00110011"},  {63, "00110100"},
    // Make-up code words, 64 to 1728.
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
}};

constexpr ColourCodeTable blackColourCodeWords{{
    // Terminating code words, run lengths 0 to 63.
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    // Make-up code words, 64 to 1728.
    {64, "0000001111"},     {128, "000011001000"},   {192, "000011001001"},
    {256, "000001011011"},  {320, "000000110011"},   {384, "000000110100"},
    {448, "000000110101"},  {512, "0000001101100"},  {576, "0000001101101"},
    {640, "0000001001010"}, {704, "0000001001011"},  {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"},  {960, "0000001110011"},
    {1024, "0000001110100"}, {1088, "0000001110101"}, {1152, "0000001110110"},
    {1216, "0000001110111"}, {1280, "0000001010010"}, {1344, "0000001010011"},
    {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
}};
// clang-format on

constexpr CodeTable WithExtendedMakeUp(const ColourCodeTable& colourWords) {
    CodeTable table{};
    std::size_t next = 0;
    for (const CodeWord& word : colourWords) table[next++] = word;
    for (const CodeWord& word : extendedMakeUpCodeWords) table[next++] = word;
    return table;
}

constexpr CodeTable whiteCodeWords = WithExtendedMakeUp(whiteColourCodeWords);
constexpr CodeTable blackCodeWords = WithExtendedMakeUp(blackColourCodeWords);

// The tables list the run lengths in order: 0 to 63, then 64 to 2560 in steps of 64.
constexpr bool ListsEveryRunLengthInOrder(const CodeTable& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto expected = static_cast<std::int32_t>(i < 64 ? i : (i - 63) * 64);
        if (words[i].runLength != expected) return false;
    }
    return true;
}
static_assert(ListsEveryRunLengthInOrder(whiteCodeWords));
static_assert(ListsEveryRunLengthInOrder(blackCodeWords));

// A tree whose children are node indices, -1 for none; the form the build works in.
struct IndexedNode {
    std::int32_t value = g4InnerNode;
    std::int32_t zeroChild = -1;
    std::int32_t oneChild = -1;
};

using IndexedTree = std::array<IndexedNode, g4CodeTreeNodes>;

// Lays the code words into a tree. A fault in the table throws, which in a constant
// expression stops the compilation.
constexpr IndexedTree LayOutTree(const CodeTable& words) {
    IndexedTree tree{};
    std::int32_t used = 1;  // the root
    for (const CodeWord& word : words) {
        std::int32_t node = 0;
        for (const char* bit = word.bits; *bit != '\0'; ++bit) {
            if (*bit != '0' && *bit != '1')
                throw "a code word holds a character other than 0 and 1";
            if (tree[static_cast<std::size_t>(node)].value != g4InnerNode) {
                throw "a code word continues past a shorter one";
            }
            std::int32_t& child = *bit == '1' ? tree[static_cast<std::size_t>(node)].oneChild
                                              : tree[static_cast<std::size_t>(node)].zeroChild;
            if (child < 0) {
                if (used == g4CodeTreeNodes) throw "more nodes than a tree of 104 words has";
                child = used++;
            }
            node = child;
        }
        IndexedNode& leaf = tree[static_cast<std::size_t>(node)];
        if (node == 0 || leaf.zeroChild >= 0 || leaf.oneChild >= 0 || leaf.value != g4InnerNode) {
            throw "a code word is a prefix or a duplicate of another";
        }
        if (word.runLength < 0) throw "a negative run length";
        leaf.value = word.runLength;
    }
    if (used != g4CodeTreeNodes) throw "fewer nodes than a tree of 104 words has";
    return tree;
}

// True when every inner node has both children, except the one after seven 0 bits, which
// has only a child for a 1 bit.
constexpr bool HasOnlyTheOneMissingChild(const IndexedTree& tree) {
    std::int32_t afterSevenZeros = 0;
    for (int i = 0; i < 7; ++i)
        afterSevenZeros = tree[static_cast<std::size_t>(afterSevenZeros)].zeroChild;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const IndexedNode& node = tree[i];
        if (node.value != g4InnerNode) continue;
        const bool missingZero = node.zeroChild < 0;
        if (node.oneChild < 0 || missingZero != (static_cast<std::int32_t>(i) == afterSevenZeros)) {
            return false;
        }
    }
    return true;
}

constexpr int CountLeaves(const IndexedTree& tree) {
    int leaves = 0;
    for (const IndexedNode& node : tree) leaves += node.value != g4InnerNode ? 1 : 0;
    return leaves;
}

constexpr IndexedTree whiteLayout = LayOutTree(whiteCodeWords);
constexpr IndexedTree blackLayout = LayOutTree(blackCodeWords);
static_assert(CountLeaves(whiteLayout) == g4CodeWordsPerColour);
static_assert(CountLeaves(blackLayout) == g4CodeWordsPerColour);
static_assert(HasOnlyTheOneMissingChild(whiteLayout));
static_assert(HasOnlyTheOneMissingChild(blackLayout));

// Turns child indices into pointers into the finished tree, whose own address is known at
// compile time.
template <std::size_t... I>
constexpr G4CodeTree LinkTree(const IndexedTree& layout, const G4CodeNode* nodes,
                              std::index_sequence<I...>) {
    auto child = [nodes](std::int32_t index) -> const G4CodeNode* {
        return index < 0 ? nullptr : nodes + index;
    };
    return G4CodeTree{
        {G4CodeNode{layout[I].value, child(layout[I].zeroChild), child(layout[I].oneChild)}...}};
}

}  // namespace

constexpr G4CodeTree whiteCodeTree =
    LinkTree(whiteLayout, whiteCodeTree.nodes, std::make_index_sequence<g4CodeTreeNodes>{});
constexpr G4CodeTree blackCodeTree =
    LinkTree(blackLayout, blackCodeTree.nodes, std::make_index_sequence<g4CodeTreeNodes>{});

// Spot checks of the linked trees: white 1000 is the run 3, black 10 is 3 as well.
static_assert(whiteCodeTree.nodes[0].oneChild->zeroChild->zeroChild->zeroChild->value == 3);
static_assert(blackCodeTree.nodes[0].oneChild->zeroChild->value == 3);

namespace {

// --- run-length look-up tables ------------------------------------------------------------

// Where a walk from `node` along the bits of `peek` (first bit in bit 0) ends after at most
// `steps` bits: at a leaf, at the missing child (eight 0 bits), or still at an inner node.
struct Walk {
    std::int32_t node;  // the node reached; -1 at the missing child
    int depth;          // bits taken
};

constexpr Walk WalkTree(const IndexedTree& tree, std::int32_t node, std::uint32_t peek, int steps) {
    int depth = 0;
    while (depth < steps && tree[static_cast<std::size_t>(node)].value == g4InnerNode) {
        const IndexedNode& inner = tree[static_cast<std::size_t>(node)];
        node = ((peek >> depth) & 1u) != 0 ? inner.oneChild : inner.zeroChild;
        ++depth;
        if (node < 0) break;
    }
    return Walk{node, depth};
}

constexpr int CountSecondTables(const IndexedTree& tree) {
    int tables = 0;
    for (std::uint32_t peek = 0; peek < (1u << g4RunPeekBits); ++peek) {
        const Walk walk = WalkTree(tree, 0, peek, g4RunPeekBits);
        if (walk.node >= 0 && tree[static_cast<std::size_t>(walk.node)].value == g4InnerNode)
            ++tables;
    }
    return tables;
}

static_assert(std::max(CountSecondTables(whiteLayout), CountSecondTables(blackLayout)) ==
              g4RunSecondTables);

// The entry a walk gives: the leaf's run length, or the invalid run at the missing child,
// after the bits the walk took.
constexpr G4RunEntry EntryFor(const IndexedTree& tree, const Walk& walk, int depthBefore) {
    const std::int32_t value =
        walk.node < 0 ? std::int32_t{-1} : tree[static_cast<std::size_t>(walk.node)].value;
    return G4RunEntry{static_cast<std::int16_t>(value),
                      static_cast<std::uint8_t>(depthBefore + walk.depth), 0};
}

// Every peek of the first table is walked from the root for up to 9 bits; a peek that ends
// at an inner node gets a second table, whose peeks continue the walk for up to 4 bits.
// A walk that needs more bits than that throws, which stops the compilation.
constexpr G4RunCodeTable BuildRunCodeTable(const IndexedTree& tree) {
    G4RunCodeTable table{};
    int secondTables = 0;
    for (std::uint32_t peek = 0; peek < (1u << g4RunPeekBits); ++peek) {
        const Walk walk = WalkTree(tree, 0, peek, g4RunPeekBits);
        if (walk.node < 0 || tree[static_cast<std::size_t>(walk.node)].value != g4InnerNode) {
            table.first[peek] = EntryFor(tree, walk, 0);
            continue;
        }
        const int base = secondTables++ << g4RunSecondPeekBits;
        table.first[peek] = G4RunEntry{static_cast<std::int16_t>(base), 0, 0};
        for (std::uint32_t more = 0; more < (1u << g4RunSecondPeekBits); ++more) {
            const Walk rest = WalkTree(tree, walk.node, more, g4RunSecondPeekBits);
            if (rest.node < 0) throw "a missing child deeper than the first table";
            if (tree[static_cast<std::size_t>(rest.node)].value == g4InnerNode)
                throw "a code word longer than the tables reach";
            table.second[static_cast<std::size_t>(base) + more] =
                EntryFor(tree, rest, g4RunPeekBits);
        }
    }
    return table;
}

// --- mode look-up table ---------------------------------------------------------------------

struct ModeCodeWord {
    G4Mode mode;
    const char* bits;  // first bit first
};

// The two-dimensional mode codes. Six 0 bits begin the end-of-block pattern (and any other
// word that starts so: an EOL code word, or the extension code word of uncompressed mode).
constexpr std::array<ModeCodeWord, 10> modeCodeWords{{
    {G4Mode::V0, "1"},
    {G4Mode::VR1, "011"},
    {G4Mode::VL1, "010"},
    {G4Mode::Horizontal, "001"},
    {G4Mode::Pass, "0001"},
    {G4Mode::VR2, "000011"},
    {G4Mode::VL2, "000010"},
    {G4Mode::VR3, "0000011"},
    {G4Mode::VL3, "0000010"},
    {G4Mode::EndOfBlock, "000000"},
}};

// True when the code word is the start of the bits of `peek`.
constexpr bool Begins(const char* bits, std::uint32_t peek) {
    int depth = 0;
    for (const char* bit = bits; *bit != '\0'; ++bit, ++depth) {
        if (depth >= g4ModePeekBits) throw "a mode code longer than the table reaches";
        if (((peek >> depth) & 1u) != (*bit == '1' ? 1u : 0u)) return false;
    }
    return true;
}

constexpr int Length(const char* bits) {
    int length = 0;
    while (bits[length] != '\0') ++length;
    return length;
}

// Every peek must begin with exactly one mode code word; otherwise the build stops.
constexpr G4ModeTable BuildModeTable() {
    G4ModeTable table{};
    for (std::uint32_t peek = 0; peek < table.size(); ++peek) {
        int matches = 0;
        for (const ModeCodeWord& word : modeCodeWords) {
            if (!Begins(word.bits, peek)) continue;
            ++matches;
            table[peek] = G4ModeEntry{static_cast<std::int8_t>(word.mode),
                                      static_cast<std::uint8_t>(Length(word.bits))};
        }
        if (matches != 1) throw "the mode codes are not one prefix code over the peek";
    }
    return table;
}

}  // namespace

constexpr G4RunCodeTable whiteRunCodeTable = BuildRunCodeTable(whiteLayout);
constexpr G4RunCodeTable blackRunCodeTable = BuildRunCodeTable(blackLayout);

constexpr G4ModeTable g4ModeTable = BuildModeTable();

// Spot checks: white 1000 is the run 3 in four bits (bit 0 of a peek is its first bit); the
// black make-up word 0000001111 is 64 in ten bits; eight 0 bits are no code word.
static_assert(LookUpRunCode(whiteRunCodeTable, 0b0001).value == 3);
static_assert(LookUpRunCode(whiteRunCodeTable, 0b0001).length == 4);
static_assert(LookUpRunCode(blackRunCodeTable, 0b1111000000).value == 64);
static_assert(LookUpRunCode(blackRunCodeTable, 0b1111000000).length == 10);
static_assert(LookUpRunCode(blackRunCodeTable, 0).value == -1);
static_assert(LookUpRunCode(blackRunCodeTable, 0).length == 8);
static_assert(LookUpMode(0b1).mode == static_cast<std::int8_t>(G4Mode::V0));
static_assert(LookUpMode(0b1000000).mode == static_cast<std::int8_t>(G4Mode::EndOfBlock));

}  // namespace qz
