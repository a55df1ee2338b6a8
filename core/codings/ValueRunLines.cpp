// Damage: counts that reach past the width or do not add up to it, an odd number of words
// in a line, and a value above 255, which no 8-bit sample holds (taken as corrupt runs
// rather than clamped: such a file is not what the reader understands).
//
// Short runs are filled 16 bytes at a time whatever their count, where the line has room
// for it: the bytes written behind the run are written again by the runs that follow, so
// the fill costs no branch on the length.
#include "core/codings/ValueRunLines.h"

#include <cstring>

#include "core/util/ByteOrder.h"
#include "core/codings/LineDecoderBase.h"
#include "core/codings/LineWindow.h"

namespace qz {

namespace {

constexpr std::uint32_t fixedFill = 16;

class ValueRunLines final : public StoppingLineDecoder {
public:
    ValueRunLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
                  WorkingMemoryBudget* budget)
        : StoppingLineDecoder(shape, lineBytes), window_(file) {
        // A sound line needs at most one pair per pixel, and a few more to split counts
        // longer than a word holds: twice that leaves room for any writer.
        mostDataWords_ = BoundedLineDataWords(4 * std::uint64_t{shape.width} + 2);
        const std::size_t reserved = shape.lineHeaders ? HeaderedLineBytes(mostDataWords_) : 4;
        ready_ = window_.Allocate(reserved, budget);
    }
    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        return Shape().lineHeaders ? DecodeWithHeader(line) : DecodeToWidth(line);
    }

    bool DecodeWithHeader(std::uint8_t* line) {
        std::size_t bytes = 0;
        if (const DamageKind damage =
                ReserveHeaderedLine(window_, LineIndex(), 2, mostDataWords_, bytes);
            damage != DamageKind::none) {
            return Stop(damage);
        }
        const std::size_t words = bytes / 2;
        const std::uint8_t* pair = window_.next;
        const std::uint8_t* const end = pair + bytes;
        window_.next = end;
        if (words % 2 != 0) return Stop(DamageKind::corruptRuns);
        const std::uint32_t width = Shape().width;
        std::uint32_t x = 0;
        for (; pair != end; pair += 4) {
            const std::uint32_t value = LoadLE16(pair);
            const std::uint32_t count = LoadLE16(pair + 2);
            if (value > 0xFF || count > width - x) return Stop(DamageKind::corruptRuns);
            FillRun(line, x, width, value, count);
            x += count;
        }
        return x == width || Stop(DamageKind::corruptRuns);
    }

    // Each pair takes four bytes of the file, and a line takes no more pairs than a sound
    // line could need (as with line headers): pairs of count 0 without end are corrupt runs
    // at that bound, not a line that eats the rest of the data.
    bool DecodeToWidth(std::uint8_t* line) {
        const std::uint32_t width = Shape().width;
        std::uint64_t pairsLeft = 2 * std::uint64_t{width} + 1;
        std::uint32_t x = 0;
        while (x < width) {
            if (pairsLeft == 0) return Stop(DamageKind::corruptRuns);
            if (!window_.Reserve(4)) return Stop(DamageKind::endOfData);
            const std::uint8_t* pair = window_.next;
            const std::uint8_t* const end = window_.end;
            for (; x < width && end - pair >= 4 && pairsLeft != 0; pair += 4, --pairsLeft) {
                const std::uint32_t value = LoadLE16(pair);
                const std::uint32_t count = LoadLE16(pair + 2);
                if (value > 0xFF || count > width - x) return Stop(DamageKind::corruptRuns);
                FillRun(line, x, width, value, count);
                x += count;
            }
            window_.next = pair;
        }
        return true;
    }

    static void FillRun(std::uint8_t* line, std::uint32_t x, std::uint32_t width,
                        std::uint32_t value, std::uint32_t count) {
        if (count <= fixedFill && width - x >= fixedFill) {
            std::memset(line + x, static_cast<int>(value), fixedFill);
        } else {
            std::memset(line + x, static_cast<int>(value), count);
        }
    }

    LineWindow window_;
    std::uint32_t mostDataWords_ = 0;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeValueRunLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                     ByteStream& file,
                                                     WorkingMemoryBudget* budget) {
    return std::make_unique<ValueRunLines>(shape, lineBytes, file, budget);
}

}  // namespace qz
