// The size of a decoded line and the choice of decoder for a data type.
#include "LineDecoder.h"

#include <cstdint>

#include "../g4/G4Lines.h"
#include "../jpeg/JpegTileLines.h"
#include "BilevelRunLines.h"
#include "ByteRunLines.h"
#include "DataTypes.h"
#include "LineDecoderBase.h"
#include "RawLines.h"
#include "ValueRunLines.h"

namespace qz {

namespace {

// Lines without pixels hold no bytes and need none of the file's.
class EmptyLines final : public LineDecoder {
public:
    bool DecodeLine(std::uint8_t*) override { return true; }
};

// The codes whose lines pack 8 pixels into a byte; this decides both their length in LineBytes and
// their white.
bool IsBilevel(std::uint16_t code) {
    return code == 9 || code == 24;
}

}  // namespace

std::uint8_t WhiteLineByte(std::uint16_t dataTypeCode) {
    if (IsBilevel(dataTypeCode)) return 0x00;
    const DataTypeTraits* traits = FindDataType(dataTypeCode);
    // An unknown code also ends up at 0xFF; only a known type with samples wider than 8 bits gives
    // 0x00 here.
    return traits != nullptr && traits->bitsPerSample > 8 ? 0x00 : 0xFF;
}

// A result of 0 can mean an unknown, tiled or bandless type, a width of 0, or a size that does not
// fit size_t. A bilevel line of 10 pixels takes (10 + 7) / 8 = 2 bytes.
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

std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    if (traits == nullptr || !traits->readByLibrary || traits->tiled) return nullptr;
    // Has to precede the size test: LineBytes is 0 for this width too, and the caller would get
    // null instead of a decoder. A type refused above stays refused even without width.
    if (shape.width == 0) return std::make_unique<EmptyLines>();
    const std::size_t lineBytes = LineBytes(shape);
    if (lineBytes == 0) return nullptr;
    // Plain samples leave here without using the budget, so the switch sees only the other types.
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

}  // namespace qz
