#include "Group4Strip.h"

#include <new>

#include "core/codings/g4/BitReversal.h"
#include "core/codings/g4/G4Encoder.h"

namespace ingrconvert {

bool CodeGroup4Strip(std::uint32_t width, std::uint32_t rowCount, const std::uint8_t* rows,
                     std::ptrdiff_t stride, std::vector<std::uint8_t>& coded, std::string& error) {
    coded.clear();
    try {
        qz::G4Encoder encoder(width);
        qz::WorkBytes codes;  // the coder's own kind of buffer, from the heap here
        for (std::uint32_t i = 0; i < rowCount; ++i) {
            encoder.EncodeLine(rows + stride * static_cast<std::ptrdiff_t>(i), 0, codes);
        }
        encoder.Finish(codes);
        // The coder fills each byte from its least significant bit.
        coded.resize(codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i) coded[i] = qz::bitReversal[codes[i]];
    } catch (const std::bad_alloc&) {
        error = "out of memory for a Group 4 strip";
        return false;
    }
    return true;
}

}  // namespace ingrconvert
