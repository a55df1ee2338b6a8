/*
 * Decodes every line of a shape from memory into one buffer and records the decoder's state
 * before, during and after, so a test can compare the whole outcome.
 */
#include "DecodedLines.h"

#include "core/codings/MakeLineDecoder.h"
#include "core/platform/ByteStream.h"

namespace qztest {

DecodedLines DecodeAllLines(const qz::LineShape& shape, const std::vector<std::uint8_t>& coded,
                            qz::WorkingMemoryBudget* budget) {
    return DecodeAllLines(shape, coded, qz::LineOptions{}, budget);
}

DecodedLines DecodeAllLines(const qz::LineShape& shape, const std::vector<std::uint8_t>& coded,
                            const qz::LineOptions& options, qz::WorkingMemoryBudget* budget,
                            std::uint8_t preset) {
    DecodedLines result;
    qz::MemoryByteStream file(coded.data(), coded.size());
    const std::unique_ptr<qz::LineDecoder> decoder =
        qz::MakeLineDecoder(shape, file, budget, options);
    result.made = decoder != nullptr;
    // Returning early leaves lines and whole empty and the remaining fields at their defaults.
    if (!result.made) return result;
    result.ready = decoder->Ready();
    if (!result.ready) return result;
    const std::size_t lineBytes = qz::LineBytes(shape);
    // Lines are preset to a byte no decoder writes for white, so that unwritten bytes show.
    result.lines.assign(lineBytes * shape.lines, preset);
    // A line that returns false does not stop the loop, so whole gets one entry per line.
    for (std::uint32_t y = 0; y < shape.lines; ++y)
        result.whole.push_back(decoder->DecodeLine(result.lines.data() + y * lineBytes));
    result.damage = decoder->DamageFound();
    // Asked again because decoding may have changed the answer.
    result.readyAtEnd = decoder->Ready();
    return result;
}

}  // namespace qztest
