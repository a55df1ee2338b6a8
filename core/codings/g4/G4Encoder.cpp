// The coder follows T.4's two-dimensional coding: with a0 the last coded changing element
// (before the first pixel at the start of a line), a1 and a2 the next changing elements of
// the coding line, and b1, b2 the first changing element of the reference line right of a0
// of the colour opposite to a0's and the one after it: pass mode when b2 lies left of a1,
// vertical mode when a1 lies within 3 pixels of b1, horizontal mode (two runs) otherwise.
// A changing element is a pixel whose colour differs from the one left of it; a line's list
// of them ends with its width, which stands for the edges of both lines.
#include "core/codings/g4/G4Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "core/codings/g4/G4CodeTrees.h"

namespace qz {

namespace {

struct CodeWord {
    std::uint16_t bits = 0;  // first bit of the word in bit 0
    std::uint8_t length = 0;
};

// Run-length code words of one colour: terminating words for 0 to 63 and make-up words for
// 64, 128, ... 2560 (index run / 64).
struct RunCodeWords {
    CodeWord terminating[64];
    CodeWord makeUp[41];
};

constexpr std::uint32_t longestMakeUp = 2560;

void CollectWords(const G4CodeNode* node, std::uint16_t bits, std::uint8_t length,
                  RunCodeWords& words) {
    if (node == nullptr) return;
    if (node->value != g4InnerNode) {
        const CodeWord word{bits, length};
        if (node->value < 64) {
            words.terminating[node->value] = word;
        } else {
            words.makeUp[node->value / 64] = word;
        }
        return;
    }
    CollectWords(node->zeroChild, bits, static_cast<std::uint8_t>(length + 1), words);
    CollectWords(node->oneChild, static_cast<std::uint16_t>(bits | (1u << length)),
                 static_cast<std::uint8_t>(length + 1), words);
}

RunCodeWords WordsOf(const G4CodeTree& tree) {
    RunCodeWords words;
    CollectWords(&tree.nodes[0], 0, 0, words);
    return words;
}

const RunCodeWords& RunWords(unsigned colour) {
    static const RunCodeWords white = WordsOf(whiteCodeTree);
    static const RunCodeWords black = WordsOf(blackCodeTree);
    return colour != 0 ? black : white;
}

// Mode code words, first bit in bit 0: "0001", "001", and the vertical modes by a1 - b1.
constexpr CodeWord passMode{0b1000, 4};
constexpr CodeWord horizontalMode{0b100, 3};
constexpr CodeWord verticalModes[7] = {
    {0b0100000, 7}, {0b010000, 6}, {0b010, 3}, {0b1, 1}, {0b110, 3}, {0b110000, 6}, {0b1100000, 7},
};
// Half of the end-of-block pattern: eleven 0 bits and a 1.
constexpr CodeWord endOfLine{0b100000000000, 12};

std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

// Bits into bytes, least significant bit first, straight into memory the caller sized.
class BitSink {
public:
    BitSink(std::uint8_t* out, std::uint64_t bits, unsigned count)
        : out_(out), bits_(bits), count_(count) {}

    void Put(CodeWord word) {
        bits_ |= std::uint64_t{word.bits} << count_;
        count_ += word.length;
        if (count_ >= 32) {
            out_[0] = static_cast<std::uint8_t>(bits_);
            out_[1] = static_cast<std::uint8_t>(bits_ >> 8);
            out_[2] = static_cast<std::uint8_t>(bits_ >> 16);
            out_[3] = static_cast<std::uint8_t>(bits_ >> 24);
            out_ += 4;
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    void Run(const RunCodeWords& words, std::uint32_t length) {
        while (length >= longestMakeUp) {
            Put(words.makeUp[longestMakeUp / 64]);
            length -= longestMakeUp;
        }
        if (length >= 64) Put(words.makeUp[length / 64]);
        Put(words.terminating[length % 64]);
    }
    // Stores the whole bytes of what is left; the last bits stay for the next line.
    void StoreWholeBytes() {
        while (count_ >= 8) {
            *out_++ = static_cast<std::uint8_t>(bits_);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    std::uint8_t* End() const { return out_; }
    std::uint64_t Bits() const { return bits_; }
    unsigned Count() const { return count_; }

private:
    std::uint8_t* out_;
    std::uint64_t bits_;
    unsigned count_;
};

}  // namespace

G4Encoder::G4Encoder(std::uint32_t width, WorkingMemoryBudget* budget)
    : width_(width),
      copy_((std::size_t{width} + 7) / 8 + 8, WorkAllocator<std::uint8_t>(budget)),
      coding_(std::size_t{width} + 4, WorkAllocator<std::uint32_t>(budget)),
      reference_(std::size_t{width} + 4, WorkAllocator<std::uint32_t>(budget)) {
    if (width == 0) throw std::bad_alloc();  // no line to code; the callers never ask
    std::fill(reference_.begin(), reference_.begin() + 3, width_);
    RunWords(0);  // the tables, built once, before any thread codes a line
}

void G4Encoder::FindChanges(const std::uint8_t* line, std::uint64_t firstBit) {
    const std::size_t lineBytes = (std::size_t{width_} + 7) / 8;
    const std::uint8_t* from = line + firstBit / 8;
    const unsigned shift = static_cast<unsigned>(firstBit % 8);
    if (shift == 0) {
        std::memcpy(copy_.data(), from, lineBytes);
    } else {
        // The bytes the line's bits lie in, and no byte past them.
        const std::size_t sourceBytes = (shift + std::size_t{width_} + 7) / 8;
        for (std::size_t i = 0; i < lineBytes; ++i) {
            const unsigned next = i + 1 < sourceBytes ? from[i + 1] : 0u;
            copy_[i] =
                static_cast<std::uint8_t>((unsigned{from[i]} << shift) | (next >> (8 - shift)));
        }
    }
    std::size_t count = 0;
    std::uint64_t flip = 0;  // looking for the first pixel that is not white (then not black)
    std::uint32_t x = 0;
    while (x < width_) {
        const std::uint64_t window = (LoadBigEndian64(copy_.data() + x / 8) ^ flip) << (x % 8);
        if (window == 0) {
            x = (x & ~7u) + 64;
            continue;
        }
        x += static_cast<std::uint32_t>(std::countl_zero(window));
        if (x >= width_) break;
        coding_[count++] = x;
        flip = ~flip;
    }
    coding_[count] = width_;
    coding_[count + 1] = width_;
}

void G4Encoder::EncodeLine(const std::uint8_t* line, std::uint64_t firstBit, WorkBytes& out) {
    FindChanges(line, firstBit);
    std::size_t codingChanges = 0;
    while (coding_[codingChanges] != width_) ++codingChanges;
    std::size_t referenceChanges = 0;
    while (reference_[referenceChanges] != width_) ++referenceChanges;

    // Each mode codes at most 3 + 2 x 26 bits plus 12 bits per 2560 pixels of its runs; a
    // mode moves a0 past a changing element of either line.
    const std::uint64_t modes = codingChanges + referenceChanges + 2;
    const std::uint64_t boundBytes = (modes * 80 + 12 * (std::uint64_t{width_} / 64)) / 8 + 16;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(boundBytes));
    BitSink sink(out.data() + start, bits_, bitCount_);

    const std::uint32_t* const a = coding_.data();
    const std::uint32_t* const b = reference_.data();
    std::int64_t a0 = -1;
    std::uint32_t runStart = 0;  // a0, or 0 before the first pixel
    std::size_t k = 0;           // index of a1; its parity is a0's colour
    std::size_t j = 0;
    while (a0 < std::int64_t{width_}) {
        const std::uint32_t a1 = a[k];
        const unsigned colour = static_cast<unsigned>(k & 1);
        while (j > 0 && std::int64_t{b[j - 1]} > a0) --j;
        while (std::int64_t{b[j]} <= a0) ++j;
        if ((j & 1) != colour) ++j;
        const std::uint32_t b1 = b[j];
        const std::uint32_t b2 = b[j + 1];
        if (b2 < a1) {
            sink.Put(passMode);
            a0 = b2;
            runStart = b2;
            continue;
        }
        const std::int64_t offset = std::int64_t{a1} - b1;
        if (offset >= -3 && offset <= 3) {
            sink.Put(verticalModes[offset + 3]);
            a0 = a1;
            runStart = a1;
            ++k;
            continue;
        }
        const std::uint32_t a2 = a[k + 1];
        sink.Put(horizontalMode);
        sink.Run(RunWords(colour), a1 - runStart);
        sink.Run(RunWords(colour ^ 1u), a2 - a1);
        a0 = a2;
        runStart = a2;
        k += 2;
    }
    sink.StoreWholeBytes();
    bits_ = sink.Bits();
    bitCount_ = sink.Count();
    out.resize(static_cast<std::size_t>(sink.End() - out.data()));
    std::copy(coding_.begin(), coding_.begin() + static_cast<std::ptrdiff_t>(codingChanges + 2),
              reference_.begin());
    reference_[codingChanges + 2] = width_;
}

void G4Encoder::Finish(WorkBytes& out) {
    const std::size_t start = out.size();
    out.resize(start + 16);
    BitSink sink(out.data() + start, bits_, bitCount_);
    sink.Put(endOfLine);
    sink.Put(endOfLine);
    sink.StoreWholeBytes();
    std::uint8_t* end = sink.End();
    if (sink.Count() > 0) *end++ = static_cast<std::uint8_t>(sink.Bits());
    out.resize(static_cast<std::size_t>(end - out.data()));
    bits_ = 0;
    bitCount_ = 0;
    std::fill(reference_.begin(), reference_.begin() + 3, width_);
}

}  // namespace qz
