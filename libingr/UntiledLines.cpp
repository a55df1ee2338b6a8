#include "UntiledLines.h"

#include "FillValue.h"
#include "core/codings/MakeLineDecoder.h"

namespace qz::library {

namespace {

// Data types whose lines are all the same length, one after another from the data offset.
bool LinesAtKnownOffsets(const RasterInfo& info) {
    return !info.lineHeaders && StoresPlainSamples(info.traits->code);
}

}  // namespace

UntiledLines::UntiledLines(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget& budget)
    : file_(file), info_(info), budget_(budget), linesAtKnownOffsets_(LinesAtKnownOffsets(info)) {
    shape_.dataTypeCode = info.traits->code;
    shape_.width = info.header.pixelsPerLine;
    shape_.lines = info.header.numberOfLines;
    shape_.lineHeaders = info.lineHeaders;
}

ReadStatus UntiledLines::StartAt(std::uint32_t row) {
    decoder_.reset();
    std::uint64_t offset = info_.dataOffset;
    if (row != 0) {
        // Within the limits set at open, but the sum is checked all the same.
        const std::uint64_t lineBytes = LineBytes(shape_);
        if (lineBytes != 0 && row > (UINT64_MAX - offset) / lineBytes) return ReadStatus::overLimit;
        offset += lineBytes * row;
    }
    file_.Seek(offset);
    LineShape shape = shape_;
    shape.lines = shape_.lines - row;
    decoder_ = MakeLineDecoder(shape, file_, &budget_, FillValueOf(info_).sample);
    if (decoder_ == nullptr) return ReadStatus::unsupportedType;
    if (!decoder_->Ready()) {
        decoder_.reset();
        return ReadStatus::outOfMemory;
    }
    decoderFirstLine_ = row;
    nextLine_ = row;
    damageNoted_ = false;
    return ReadStatus::ok;
}

ReadStatus UntiledLines::ReadLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage) {
    if (decoder_ == nullptr || row < nextLine_ || (linesAtKnownOffsets_ && row > nextLine_)) {
        const ReadStatus started = StartAt(linesAtKnownOffsets_ ? row : 0);
        if (started != ReadStatus::ok) return started;
    }
    const auto noteDamage = [&] {
        if (damageNoted_) return;
        Damage found = decoder_->DamageFound();
        found.line += decoderFirstLine_;
        damage.Note(found);
        damageNoted_ = true;
    };
    if (nextLine_ < row && skipped_.Get() == nullptr &&
        !skipped_.Allocate(LineBytes(shape_), &budget_)) {
        return ReadStatus::outOfMemory;
    }
    for (; nextLine_ < row; ++nextLine_) {
        // Once the data has broken off, every later line is the fill: passing over them costs
        // nothing, so a read far past the data's end costs no decode of the lines between.
        if (decoder_->DamageFound().kind != DamageKind::none) {
            nextLine_ = row;
            break;
        }
        if (!decoder_->DecodeLine(skipped_.Get())) noteDamage();
    }
    const bool whole = decoder_->DecodeLine(destination);
    ++nextLine_;
    if (!whole) noteDamage();
    damage.NoteLine(whole);
    return ReadStatus::ok;
}

}  // namespace qz::library
