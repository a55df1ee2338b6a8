// Every line of a shape decoded from coded bytes in memory through MakeLineDecoder, with
// what each DecodeLine call said: what the line decoder tests compare.
#ifndef QZ_TESTS_DECODED_LINES_H
#define QZ_TESTS_DECODED_LINES_H

#include <cstdint>
#include <vector>

#include "core/codings/LineDecoder.h"

namespace qztest {

struct DecodedLines {
    bool made = false;                // MakeLineDecoder gave a decoder
    bool ready = false;               // and it was Ready()
    std::vector<std::uint8_t> lines;  // LineBytes layout, line after line
    std::vector<bool> whole;          // what DecodeLine returned for each line
    qz::Damage damage;
    bool readyAtEnd = false;  // Ready() after the last line
};

DecodedLines DecodeAllLines(const qz::LineShape& shape, const std::vector<std::uint8_t>& coded,
                            qz::WorkingMemoryBudget* budget = nullptr);
// The same read as `options` say, every line preset to `preset` before it is decoded.
DecodedLines DecodeAllLines(const qz::LineShape& shape, const std::vector<std::uint8_t>& coded,
                            const qz::LineOptions& options, qz::WorkingMemoryBudget* budget,
                            std::uint8_t preset = 0x5A);

}  // namespace qztest

#endif
