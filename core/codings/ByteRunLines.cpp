// Choices where the format is not known: a count byte 0 has no known meaning, so it is
// reported as an unknown code, and its line (and every later one) reads white rather than
// guessed at. A packet that yields more than its plane-line has room for is corrupt runs.
// With line headers, the W - 2 data words must hold the line's packets exactly, with at
// most one padding byte behind them.
//
// Speed: where both the plane-line and the window have room for the largest packet, every
// packet is copied or filled as 128 bytes, whatever its count. A fixed-size copy costs no
// branch on the length, and the bytes it writes behind the packet's own are written again
// by the packets that follow before the plane-line is complete (a packet cannot reach past
// its plane-line there, so no check is needed either).
#include "core/codings/ByteRunLines.h"

#include <cstring>

#include "core/codings/ColourInterleave.h"
#include "core/codings/LineDecoderBase.h"
#include "core/codings/LineWindow.h"

namespace qz {

namespace {

constexpr std::uint32_t fixedBytes = 128;
constexpr std::ptrdiff_t maxPacketBytes = 128;  // a count and 127 literal bytes

enum class PlaneResult { whole, dataEnded, unknownCode, corruptRuns };

// The coded bytes one plane-line is decoded from: up to `end`, and when `window` is set, as
// far as the file goes by refilling it.
struct PacketSource {
    LineWindow* window;  // null: [next, end) is all there is (a line record)
    const std::uint8_t* next;
    const std::uint8_t* end;

    // Makes at least `count` bytes available where the data has them.
    bool Have(std::ptrdiff_t count) {
        if (end - next >= count) return true;
        if (window == nullptr) return false;
        window->next = next;
        window->Reserve(static_cast<std::size_t>(count));
        next = window->next;
        end = window->end;
        return end - next >= count;
    }
};

// Read leniently, a count byte 0 takes one more byte and yields nothing, a packet that
// yields past the plane-line is cut at its end, and where the data ends the rest of the
// plane-line shows `fill`; dataEnded then says that the plane-line is complete all the same.
template <bool lenient>
PlaneResult DecodePlane(PacketSource& source, std::uint8_t* plane, std::uint32_t width,
                        std::uint8_t fill) {
    // Running out inside a record means its W lied; at the end of the file, the data ended.
    const PlaneResult shortData =
        source.window != nullptr ? PlaneResult::dataEnded : PlaneResult::corruptRuns;
    const auto endsHere = [&](std::uint32_t x) {
        if (lenient) std::memset(plane + x, fill, width - x);
        return shortData;
    };
    std::uint32_t x = 0;
    while (x < width) {
        // The fast loop: whole packets from memory, 128 bytes each.
        const std::uint8_t* next = source.next;
        const std::uint8_t* const end = source.end;
        while (width - x >= fixedBytes && end - next > maxPacketBytes) {
            const int count = static_cast<std::int8_t>(next[0]);
            if (count > 0) {
                std::memcpy(plane + x, next + 1, fixedBytes);
                next += 1 + count;
                x += static_cast<std::uint32_t>(count);
            } else {
                // Read leniently, a count 0 is a repeat of no copies: its fill is written
                // again by the packets that follow.
                if (!lenient && count == 0) break;
                std::memset(plane + x, next[1], fixedBytes);
                next += 2;
                x += static_cast<std::uint32_t>(-count);
            }
        }
        source.next = next;
        if (x >= width) break;
        if (width - x >= fixedBytes && source.Have(maxPacketBytes + 1) &&
            (lenient || source.next[0] != 0))
            continue;
        // One packet checked byte by byte: near the end of the plane-line or of the data.
        if (!source.Have(1)) return endsHere(x);
        const std::uint32_t count = source.next[0];
        if (count == 0) {
            if (!lenient) return PlaneResult::unknownCode;
            if (!source.Have(2)) {
                source.next = source.end;
                return endsHere(x);
            }
            source.next += 2;
            continue;
        }
        std::uint32_t yields = count < 128 ? count : 256 - count;
        if (yields > width - x) {
            if (!lenient) return PlaneResult::corruptRuns;
            yields = width - x;
        }
        const std::ptrdiff_t packetBytes = count < 128 ? 1 + count : 2;
        if (!source.Have(packetBytes)) {
            if (!lenient) return shortData;
            // What the data holds of the packet, then the fill.
            const auto held = static_cast<std::uint32_t>(source.end - source.next - 1);
            if (count < 128 && held != 0) {
                const std::uint32_t kept = held < yields ? held : yields;
                std::memcpy(plane + x, source.next + 1, kept);
                x += kept;
            }
            source.next = source.end;
            return endsHere(x);
        }
        if (count < 128) {
            std::memcpy(plane + x, source.next + 1, yields);
        } else {
            std::memset(plane + x, source.next[1], yields);
        }
        source.next += packetBytes;
        x += yields;
    }
    return PlaneResult::whole;
}

class ByteRunLines final : public StoppingLineDecoder {
public:
    ByteRunLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
                 WorkingMemoryBudget* budget, const LineOptions& options)
        : StoppingLineDecoder(shape, lineBytes),
          window_(file),
          planes_(shape.dataTypeCode == 27 ? 3 : 1),
          lenient_(options.lenient),
          blueFirst_(shape.blueFirst),
          fillByte_(static_cast<std::uint8_t>(options.fill.value_or(0xFF) & 0xFFu)) {
        // Every packet yields at least one sample for its two bytes or more: a sound line
        // takes at most two bytes per sample, and one padding byte.
        mostDataWords_ = BoundedLineDataWords(std::uint64_t{planes_} * shape.width + 1);
        const std::size_t reserved =
            shape.lineHeaders ? HeaderedLineBytes(mostDataWords_) : maxPacketBytes + 1;
        if (options.windowBytes != nullptr && options.windowSize >= LineWindow::leastSuppliedBytes &&
            options.windowSize - 2 * LineWindow::slackBytes >= reserved) {
            window_.UseBytes(options.windowBytes, options.windowSize);
            ready_ = true;
        } else {
            ready_ = window_.Allocate(reserved, budget);
        }
        if (!ready_ || planes_ != 3) return;
        if (options.colourPlanes[0] != nullptr && options.colourPlanes[1] != nullptr &&
            options.colourPlanes[2] != nullptr) {
            for (std::uint32_t p = 0; p < 3; ++p) plane_[p] = options.colourPlanes[p];
            return;
        }
        ready_ = planeBytes_.Allocate(3 * std::size_t{shape.width}, budget);
        if (ready_) {
            for (std::uint32_t p = 0; p < 3; ++p)
                plane_[p] = planeBytes_.Get() + std::size_t{p} * shape.width;
        }
    }
    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        PacketSource source{&window_, window_.next, window_.end};
        const std::uint8_t* recordEnd = nullptr;
        if (Shape().lineHeaders) {
            std::size_t bytes = 0;
            if (const DamageKind damage =
                    ReserveHeaderedLine(window_, LineIndex(), 1, mostDataWords_, bytes);
                damage != DamageKind::none) {
                return Stop(damage);
            }
            recordEnd = window_.next + bytes;
            source = PacketSource{nullptr, window_.next, recordEnd};
        }
        const std::uint32_t width = Shape().width;
        PlaneResult result = PlaneResult::whole;
        if (planes_ == 1) {
            result = Plane(source, line, width);
        } else {
            std::uint32_t p = 0;
            for (; p < 3 && result == PlaneResult::whole; ++p)
                result = Plane(source, plane_[p], width);
            // Read leniently, the planes the data does not reach show the fill.
            if (lenient_ && result == PlaneResult::dataEnded) {
                for (; p < 3; ++p) std::memset(plane_[p], fillByte_, width);
            }
        }
        if (recordEnd != nullptr) {
            window_.next = recordEnd;
            if (result == PlaneResult::whole && recordEnd - source.next > 1)
                result = PlaneResult::corruptRuns;
        } else {
            window_.next = source.next;
        }
        if (lenient_ && result == PlaneResult::dataEnded) {
            Interleave(line);
            return StopKeepingLine(DamageKind::endOfData);
        }
        switch (result) {
            case PlaneResult::whole:
                break;
            case PlaneResult::dataEnded:
                return Stop(DamageKind::endOfData);
            case PlaneResult::unknownCode:
                return Stop(DamageKind::unknownCode);
            case PlaneResult::corruptRuns:
                return Stop(DamageKind::corruptRuns);
        }
        Interleave(line);
        return true;
    }

    PlaneResult Plane(PacketSource& source, std::uint8_t* plane, std::uint32_t width) const {
        return lenient_ ? DecodePlane<true>(source, plane, width, fillByte_)
                        : DecodePlane<false>(source, plane, width, fillByte_);
    }

    void Interleave(std::uint8_t* line) const {
        if (planes_ != 3) return;
        // The interleave writes its third argument's byte first.
        if (blueFirst_) {
            InterleavePlanes(plane_[0], plane_[1], plane_[2], Shape().width, line);
        } else {
            InterleavePlanes(plane_[2], plane_[1], plane_[0], Shape().width, line);
        }
    }

    LineWindow window_;
    std::uint32_t planes_;
    bool lenient_;
    bool blueFirst_;
    std::uint8_t fillByte_;
    std::uint32_t mostDataWords_ = 0;
    WorkBuffer<std::uint8_t> planeBytes_;
    std::uint8_t* plane_[3] = {nullptr, nullptr, nullptr};  // red, green, blue
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeByteRunLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                    ByteStream& file, WorkingMemoryBudget* budget,
                                                    const LineOptions& options) {
    return std::make_unique<ByteRunLines>(shape, lineBytes, file, budget, options);
}

}  // namespace qz
