// CCITT Group 4 (ITU-T T.6) coding of bilevel lines, one line at a time, as type 24 files and
// Group 4 tiles store it: every line coded against the line above it (the first against a
// white line) in pass, vertical and horizontal mode, the lines following each other without
// byte alignment, the 24-bit end-of-block pattern behind the last line, and every byte
// filled from its least significant bit. The run-length code words are taken from the
// decoder's code trees, so that coder and decoder share one table of them.
//
// Memory: two lists of changing elements of width + 4 entries each, and a copy of one line,
// from the working memory the encoder is given; nothing grows with the number of lines. The
// coded bytes are appended to the caller's vector as each line is coded, so a caller that
// empties it now and then streams.
#ifndef QZ_G4_G4_ENCODER_H
#define QZ_G4_G4_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "core/platform/Memory.h"

namespace qz {

class G4Encoder {
public:
    // Lines of `width` pixels (at least 1), its lists from `budget`'s allocator (null: the
    // system's heap). Throws std::bad_alloc when they cannot be obtained.
    explicit G4Encoder(std::uint32_t width, WorkingMemoryBudget* budget = nullptr);

    // Codes the next line: `width` pixels from bit `firstBit` of `line` on (bit 0 being the
    // most significant bit of line[0]), 8 pixels per byte, the leftmost in the most
    // significant bit, 1 = black. Appends the code to `out`.
    void EncodeLine(const std::uint8_t* line, std::uint64_t firstBit, WorkBytes& out);

    // Appends the end-of-block pattern and the bits left over, padded with 0 to a byte. The
    // encoder then starts again with a white reference line.
    void Finish(WorkBytes& out);

    std::uint32_t Width() const { return width_; }

private:
    void FindChanges(const std::uint8_t* line, std::uint64_t firstBit);

    std::uint32_t width_;
    WorkBytes copy_;                        // the line, whole bytes from pixel 0, padded
    WorkVector<std::uint32_t> coding_;      // changing elements of the line being coded
    WorkVector<std::uint32_t> reference_;   // those of the line above
    std::uint64_t bits_ = 0;                // coded bits not yet stored, the first in bit 0
    unsigned bitCount_ = 0;
};

}  // namespace qz

#endif
