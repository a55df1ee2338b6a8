// What every line decoder shares: the line it is at, and the rule that the first line that
// does not come whole ends the decode, so that it and every later line show the fill (a
// lenient reading keeps what was decoded of that first line).
#ifndef QZ_INGR_LINE_DECODER_BASE_H
#define QZ_INGR_LINE_DECODER_BASE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/codings/LineDecoder.h"

namespace qz {

// The byte a white line is filled with: 0 for bilevel (value 0) and for samples wider than
// a byte, 255 for 8-bit and colour samples.
std::uint8_t WhiteLineByte(std::uint16_t dataTypeCode);

class StoppingLineDecoder : public LineDecoder {
public:
    bool DecodeLine(std::uint8_t* line) final {
        if (!stopped_ && DecodeWholeLine(line)) {
            ++lineIndex_;
            return true;
        }
        if (!stopped_ && keepLine_) {
            keepLine_ = false;
        } else {
            FillLine(line, lineBytes_, shape_, Fill());
        }
        stopped_ = true;
        ++lineIndex_;
        return false;
    }

protected:
    StoppingLineDecoder(const LineShape& shape, std::size_t lineBytes)
        : shape_(shape), lineBytes_(lineBytes) {}

    // Decodes the line `LineIndex()` into `line`; false (after Stop) when it is not whole.
    // Never called again once it returned false.
    virtual bool DecodeWholeLine(std::uint8_t* line) = 0;
    // Notes why the present line is not whole; returns false for the caller to pass on.
    bool Stop(DamageKind kind) {
        NoteDamage(kind, lineIndex_);
        return false;
    }
    // The same for a line that holds what was decoded of it, the decoder having made the
    // rest show the fill: it is kept as it is.
    bool StopKeepingLine(DamageKind kind) {
        keepLine_ = true;
        return Stop(kind);
    }

    // Makes the line's bytes from `from` on show the fill (a layout of byte samples).
    void FillLineFrom(std::uint8_t* line, std::size_t from) const {
        if (from < lineBytes_) FillLine(line + from, lineBytes_ - from, shape_, Fill());
    }

    std::uint32_t LineIndex() const { return lineIndex_; }
    const LineShape& Shape() const { return shape_; }
    std::size_t LineByteCount() const { return lineBytes_; }

private:
    LineShape shape_;
    std::size_t lineBytes_;
    std::uint32_t lineIndex_ = 0;
    bool stopped_ = false;
    bool keepLine_ = false;
};

}  // namespace qz

#endif
