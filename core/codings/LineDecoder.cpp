// The size of a decoded line and the choice of decoder for a data type.
#include "core/codings/LineDecoder.h"

#include <cstdint>
#include <cstring>

#include "core/codings/g4/G4Lines.h"
#include "core/codings/jpeg/JpegTileLines.h"
#include "core/codings/BilevelRunLines.h"
#include "core/codings/ByteRunLines.h"
#include "core/format/DataTypes.h"
#include "core/codings/LineDecoderBase.h"
#include "core/codings/RawLines.h"
#include "core/codings/ValueRunLines.h"

namespace qz {

namespace {

// Lines without pixels hold no bytes and need none of the file's.
class EmptyLines final : public LineDecoder {
public:
    bool DecodeLine(std::uint8_t*) override { return true; }
};

bool IsBilevel(std::uint16_t code) {
    return code == 9 || code == 24;
}

}  // namespace

std::uint8_t WhiteLineByte(std::uint16_t dataTypeCode) {
    if (IsBilevel(dataTypeCode)) return 0x00;
    const DataTypeTraits* traits = FindDataType(dataTypeCode);
    return traits != nullptr && traits->bitsPerSample > 8 ? 0x00 : 0xFF;
}

void FillLine(std::uint8_t* line, std::size_t bytes, const LineShape& shape, const LineFill& fill) {
    const std::uint16_t value = fill.value_or(WhiteLineByte(shape.dataTypeCode));
    if (bytes == 0) return;
    if (IsBilevel(shape.dataTypeCode)) {
        std::memset(line, (value & 1u) != 0 ? 0xFF : 0x00, bytes);
        // Pixels past the width in the last byte of each line stay 0.
        const std::size_t lineBytes = (std::size_t{shape.width} + 7) / 8;
        if ((value & 1u) != 0 && shape.width % 8 != 0 && lineBytes != 0) {
            const auto last = static_cast<std::uint8_t>(0xFFu << (8 - shape.width % 8));
            for (std::size_t end = lineBytes; end <= bytes; end += lineBytes) line[end - 1] = last;
        }
        return;
    }
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    const std::uint32_t sampleBytes = traits != nullptr ? BytesPerSample(*traits) : 0;
    if (sampleBytes == 1) {
        std::memset(line, value & 0xFFu, bytes);
    } else if (sampleBytes == 2 && value != 0) {
        for (std::size_t at = 0; at + 2 <= bytes; at += 2) std::memcpy(line + at, &value, 2);
    } else {
        std::memset(line, 0, bytes);
    }
}

std::size_t LineBytes(const LineShape& shape) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    if (traits == nullptr || traits->tiled || traits->bands == 0) return 0;
    // Both factors stay below 2^32 and 2^5, so the 64-bit product cannot overflow.
    const std::uint64_t bytes =
        IsBilevel(shape.dataTypeCode)
            ? (std::uint64_t{shape.width} + 7) / 8
            : std::uint64_t{shape.width} * traits->bands * BytesPerSample(*traits);
    return bytes <= SIZE_MAX ? static_cast<std::size_t>(bytes) : 0;
}

namespace {

std::unique_ptr<LineDecoder> MakeDecoderOfType(const LineShape& shape, ByteStream& file,
                                               WorkingMemoryBudget* budget) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    if (traits == nullptr || !traits->decoded || traits->tiled) return nullptr;
    if (shape.width == 0) return std::make_unique<EmptyLines>();
    const std::size_t lineBytes = LineBytes(shape);
    if (lineBytes == 0) return nullptr;
    if (StoresPlainSamples(shape.dataTypeCode)) return MakeRawLineDecoder(shape, lineBytes, file);
    switch (shape.dataTypeCode) {
        case 9:
            return MakeBilevelRunLineDecoder(shape, lineBytes, file, budget);
        case 10:
            return MakeValueRunLineDecoder(shape, lineBytes, file, budget);
        case 24:
            return MakeG4LineDecoder(shape, lineBytes, file, budget);
        case 27:
        case 29:
            return MakeByteRunLineDecoder(shape, lineBytes, file, budget);
        case 30:
        case 31:
            return MakeJpegTileLineDecoder(shape, lineBytes, file, budget);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget, LineFill fill) {
    std::unique_ptr<LineDecoder> decoder = MakeDecoderOfType(shape, file, budget);
    if (decoder != nullptr) decoder->SetFill(fill);
    return decoder;
}

}  // namespace qz
