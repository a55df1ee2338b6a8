// A line whose runs reach past the width, or do not add up to it, is damage (corrupt runs);
// so is a line header whose run count is even.
//
// Read leniently (with line headers), a line is the record that the filter module reads:
// three words, of which only the second (W) counts, then W - 1 runs, the first on. Nothing
// but the end of the data stops it: runs past the width are cut there (the runs behind them
// are still read, as the next record follows them), and a word the data holds only the
// first byte of reads as that byte. The records are read from the stream word by word, so
// this reading obtains no working memory.
#include "core/codings/BilevelRunLines.h"

#include <cstring>
#include <optional>

#include "core/util/ByteOrder.h"
#include "core/codings/LineDecoderBase.h"
#include "core/codings/LineWindow.h"
#include "core/util/PackedBits.h"

namespace qz {

namespace {

class BilevelRunLines final : public StoppingLineDecoder {
public:
    BilevelRunLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
                    WorkingMemoryBudget* budget, const LineOptions& options)
        : StoppingLineDecoder(shape, lineBytes),
          file_(file),
          window_(file),
          records_(options.lenient && shape.lineHeaders),
          linesArriveOff_(options.linesArriveOff),
          bytes_(shape.bilevelBytes) {
        if (records_) {
            ready_ = true;
            return;
        }
        // A sound line needs at most width + 2 runs, and a few more of length 0 to split
        // runs longer than a word holds: twice that leaves room for any writer.
        mostDataWords_ = BoundedLineDataWords(2 * std::uint64_t{shape.width} + 3);
        const std::size_t reserved = shape.lineHeaders ? HeaderedLineBytes(mostDataWords_) : 2;
        ready_ = window_.Allocate(reserved, budget);
    }
    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        if (!linesArriveOff_) {
            std::memset(line, bytes_ ? bytes_->off : 0, LineByteCount());
        }
        if (records_) return DecodeRecord(line);
        return Shape().lineHeaders ? DecodeWithHeader(line) : DecodeToWidth(line);
    }

    // Pixels x to x + length - 1 (length > 0) of a line that shows off there are made on.
    void PaintOn(std::uint8_t* line, std::uint64_t x, std::uint32_t length) const {
        if (bytes_) {
            std::memset(line + x, bytes_->on, length);
        } else {
            SetPackedBits(line, x, x + length);
        }
    }

    // The next word of the stream; `ended` once the stream could not give it whole (a lone
    // last byte is the word's low byte, nothing at all reads 0).
    std::uint32_t NextWord(bool& ended) {
        const int low = file_.ReadByte();
        if (low == ByteStream::endOfStream) {
            ended = true;
            return 0;
        }
        const int high = file_.ReadByte();
        if (high == ByteStream::endOfStream) {
            ended = true;
            return static_cast<std::uint32_t>(low);
        }
        return static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 8;
    }

    bool DecodeRecord(std::uint8_t* line) {
        bool ended = false;
        NextWord(ended);  // not looked at
        const std::uint32_t runs = NextWord(ended);
        NextWord(ended);  // not looked at
        if (ended) return StopKeepingLine(DamageKind::endOfData);
        const std::uint32_t width = Shape().width;
        std::uint32_t x = 0;
        bool on = true;
        for (std::uint32_t run = 1; run < runs; ++run) {
            const std::uint32_t word = NextWord(ended);
            const std::uint32_t length = word < width - x ? word : width - x;
            if (on && length != 0) PaintOn(line, x, length);
            x += length;
            on = !on;
            if (ended) return StopKeepingLine(DamageKind::endOfData);
        }
        return true;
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
            if (k % 2 != 0 && length != 0) PaintOn(line, x, length);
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
            if (on && length != 0) PaintOn(line, x, length);
            x += length;
            // An off run just ended with the line: the count of runs is odd.
            if (!on && x == width) return true;
            on = !on;
        }
    }

    ByteStream& file_;
    LineWindow window_;
    const bool records_;
    const bool linesArriveOff_;
    const std::optional<BilevelBytes> bytes_;
    std::uint32_t mostDataWords_ = 0;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeBilevelRunLineDecoder(const LineShape& shape,
                                                       std::size_t lineBytes, ByteStream& file,
                                                       WorkingMemoryBudget* budget,
                                                       const LineOptions& options) {
    return std::make_unique<BilevelRunLines>(shape, lineBytes, file, budget, options);
}

}  // namespace qz
