// The run-length code words are taken from the decoder's code trees (a path from the root is
// a code word), which are themselves checked against libtiff's codec by the Group 4 tests.
#include "G4Encoder.h"

#include <cstdlib>
#include <map>
#include <string>

#include "g4/CCITTG4Dec.h"

namespace qztest {

namespace {

using CodeWords = std::map<std::int32_t, std::string>;

// Walks the tree depth first, adding one digit to the path per step. A node whose value is not
// g4InnerNode ends a code word, stored under its run length; a null child means that no word
// continues that way.
void CollectCodeWords(const qz::G4CodeNode* node, const std::string& path, CodeWords& words) {
    if (node == nullptr) return;
    if (node->value != qz::g4InnerNode) {
        words[node->value] = path;
        return;
    }
    CollectCodeWords(node->zeroChild, path + "0", words);
    CollectCodeWords(node->oneChild, path + "1", words);
}

// Each map is built from its tree on first use and then kept.
const CodeWords& Words(int colour) {
    static const CodeWords white = [] {
        CodeWords words;
        CollectCodeWords(&qz::whiteCodeTree.nodes[0], "", words);
        return words;
    }();
    static const CodeWords black = [] {
        CodeWords words;
        CollectCodeWords(&qz::blackCodeTree.nodes[0], "", words);
        return words;
    }();
    return colour != 0 ? black : white;
}

class BitWriter {
public:
    // used_ counts the bits filled in the last byte; at 0 the next bit opens a new byte. Filling
    // starts at the least significant bit, so "0001" alone gives 0x08.
    void Put(const std::string& bits) {
        for (char bit : bits) {
            if (used_ == 0) bytes_.push_back(0);
            if (bit == '1') bytes_.back() |= static_cast<std::uint8_t>(1u << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // A run ends with a word for 0 to 63, even when nothing is left: 200 is written as 192 and 8,
    // 2560 as 2560 and 0.
    void Run(int colour, std::uint32_t length) {
        const CodeWords& words = Words(colour);
        while (length >= 2560) {
            Put(words.at(2560));
            length -= 2560;
        }
        if (length >= 64) {
            Put(words.at(static_cast<std::int32_t>(length / 64 * 64)));
            length %= 64;
        }
        Put(words.at(static_cast<std::int32_t>(length)));
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// A view of one packed row, which it does not own. Pixels start at the most significant bit, the
// opposite of BitWriter's order, and the pixel left of the row counts as white (0).
struct Line {
    const std::uint8_t* bytes;  // null: the white line above the first
    std::uint32_t width;

    int Pixel(std::int64_t x) const {
        if (bytes == nullptr || x < 0) return 0;
        return (bytes[x / 8] >> (7 - x % 8)) & 1;
    }
    // The first changing element at `from` or after it (the width when there is none).
    std::uint32_t NextChange(std::uint32_t from) const {
        std::uint32_t x = from;
        while (x < width && Pixel(x) == Pixel(std::int64_t{x} - 1)) ++x;
        return x;
    }
};

}  // namespace

std::vector<std::uint8_t> EncodeG4(const std::vector<std::uint8_t>& packedLines,
                                   std::uint32_t width, std::uint32_t height) {
    const std::size_t lineBytes = (std::size_t{width} + 7) / 8;
    BitWriter out;
    for (std::uint32_t y = 0; y < height; ++y) {
        const Line coding{packedLines.data() + y * lineBytes, width};
        const Line reference{y == 0 ? nullptr : packedLines.data() + (y - 1) * lineBytes, width};
        std::uint32_t a0 = 0;
        int colour = 0;
        bool first = true;
        while (a0 < width) {
            // On a new line pixel 0 may itself be a change, from the white before it; later only
            // changes right of a0 count.
            const std::uint32_t from = first ? 0 : a0 + 1;
            const std::uint32_t a1 = coding.NextChange(from);
            // b1 has to change away from the current colour, so the loop below skips changes to
            // that colour.
            std::uint32_t b1 = reference.NextChange(from);
            while (b1 < width && reference.Pixel(b1) == colour) b1 = reference.NextChange(b1 + 1);
            const std::uint32_t b2 = b1 < width ? reference.NextChange(b1 + 1) : width;
            first = false;
            // Pass mode: the reference run ends before a1, so a0 moves under b2 and the colour
            // stays.
            if (b2 < a1) {
                out.Put("0001");
                a0 = b2;
            } else if (std::abs(static_cast<std::int64_t>(a1) - b1) <= 3) {
                static const char* const vertical[] = {"0000010", "000010", "010",    "1",
                                                       "011",     "000011", "0000011"};
                // The index is a1 - b1 + 3: with a1 = 10 and b1 = 12 it is 1, giving "000010".
                out.Put(vertical[static_cast<std::int64_t>(a1) - b1 + 3]);
                a0 = a1;
                colour = 1 - colour;
            } else {
                // Two runs are coded, so the colour is the same again at a2. If a1 is the width,
                // the second run has length 0.
                const std::uint32_t a2 = a1 < width ? coding.NextChange(a1 + 1) : width;
                out.Put("001");
                out.Run(colour, a1 - a0);
                out.Run(1 - colour, a2 - a1);
                a0 = a2;
            }
        }
    }
    out.Put("000000000001000000000001");
    return out.Take();
}

}  // namespace qztest
