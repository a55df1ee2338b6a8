// A line whose runs reach past the width, or do not add up to it, is damage (corrupt runs);
// so is a line header whose run count is even.
#include "core/codings/BilevelRunLines.h"

#include <cstring>

#include "core/util/ByteOrder.h"
#include "core/codings/LineDecoderBase.h"
#include "core/codings/LineWindow.h"
#include "core/util/PackedBits.h"

namespace qz {

namespace {

class BilevelRunLines final : public StoppingLineDecoder {
public:
    BilevelRunLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
                    WorkingMemoryBudget* budget)
        : StoppingLineDecoder(shape, lineBytes), window_(file) {
        // A sound line needs at most width + 2 runs, and a few more of length 0 to split
        // runs longer than a word holds: twice that leaves room for any writer.
        mostDataWords_ = BoundedLineDataWords(2 * std::uint64_t{shape.width} + 3);
        const std::size_t reserved = shape.lineHeaders ? HeaderedLineBytes(mostDataWords_) : 2;
        ready_ = window_.Allocate(reserved, budget);
    }
    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        std::memset(line, 0, LineByteCount());
        return Shape().lineHeaders ? DecodeWithHeader(line) : DecodeToWidth(line);
    }

    bool DecodeWithHeader(std::uint8_t* line) {
        std::size_t bytes = 0;
        if (const DamageKind damage =
                ReserveHeaderedLine(window_, LineIndex(), 1, mostDataWords_, bytes);
            damage != DamageKind::none) {
            return Stop(damage);
        }
        const auto words = static_cast<std::int32_t>(bytes / 2);
        const std::uint8_t* runs = window_.next;
        window_.next += bytes;
        if (words % 2 == 0) return Stop(DamageKind::corruptRuns);
        const std::uint64_t width = Shape().width;
        std::uint64_t x = 0;
        for (std::int32_t k = 0; k < words; ++k) {
            const std::uint32_t length = LoadLE16(runs + 2 * k);
            if (length > width - x) return Stop(DamageKind::corruptRuns);
            if (k % 2 != 0 && length != 0) SetPackedBits(line, x, x + length);
            x += length;
        }
        return x == width || Stop(DamageKind::corruptRuns);
    }

    // Each run takes two bytes of the file, and a line takes no more runs than a sound line
    // could need (as with line headers): runs of length 0 without end are corrupt runs at
    // that bound, not a line that eats the rest of the data.
    bool DecodeToWidth(std::uint8_t* line) {
        const std::uint64_t width = Shape().width;
        const std::uint64_t mostRuns = 2 * width + 3;
        std::uint64_t x = 0;
        bool on = false;
        for (std::uint64_t runs = 1;; ++runs) {
            if (runs > mostRuns) return Stop(DamageKind::corruptRuns);
            if (!window_.Reserve(2)) return Stop(DamageKind::endOfData);
            const std::uint32_t length = LoadLE16(window_.next);
            window_.next += 2;
            if (length > width - x) return Stop(DamageKind::corruptRuns);
            if (on && length != 0) SetPackedBits(line, x, x + length);
            x += length;
            // An off run just ended with the line: the count of runs is odd.
            if (!on && x == width) return true;
            on = !on;
        }
    }

    LineWindow window_;
    std::uint32_t mostDataWords_ = 0;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeBilevelRunLineDecoder(const LineShape& shape,
                                                       std::size_t lineBytes, ByteStream& file,
                                                       WorkingMemoryBudget* budget) {
    return std::make_unique<BilevelRunLines>(shape, lineBytes, file, budget);
}

}  // namespace qz
