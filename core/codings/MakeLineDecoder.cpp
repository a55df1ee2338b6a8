/*
 * Picks the decoder that fits a line shape, or returns null when none does. Both public overloads
 * lead to MakeDecoderOfType, which first turns down shapes that cannot be decoded, then settles
 * lines without pixels and plain samples, and leaves the other codings to a switch on the data
 * type code. The fill is set afterwards in one place, before the caller gets the decoder.
 */
#include "core/codings/MakeLineDecoder.h"

#include "core/codings/BilevelRunLines.h"
#include "core/codings/ByteRunLines.h"
#include "core/codings/RawLines.h"
#include "core/codings/ValueRunLines.h"
#include "core/codings/g4/G4Lines.h"
#include "core/codings/jpeg/JpegTileLines.h"
#include "core/format/DataTypes.h"

namespace qz {

namespace {

// Lines without pixels hold no bytes and need none of the file's.
class EmptyLines final : public LineDecoder {
public:
    // Leaves `line` untouched and reports it whole, so no damage is noted and the fill is never
    // shown.
    bool DecodeLine(std::uint8_t*) override { return true; }
};

std::unique_ptr<LineDecoder> MakeDecoderOfType(const LineShape& shape, ByteStream& file,
                                               WorkingMemoryBudget* budget,
                                               const LineOptions& options) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    if (traits == nullptr || !traits->decoded || traits->tiled) return nullptr;
    // Type 24 is bilevel too, but only the runs of type 9 can be laid out one byte per pixel.
    if ((shape.bilevelBytes && shape.dataTypeCode != 9) ||
        (shape.blueFirst && shape.dataTypeCode != 27))
        return nullptr;
    // This has to come before the size check, because LineBytes is 0 for a width of 0 and would
    // look like a failure.
    if (shape.width == 0) return std::make_unique<EmptyLines>();
    const std::size_t lineBytes = LineBytes(shape);
    if (lineBytes == 0) return nullptr;
    if (StoresPlainSamples(shape.dataTypeCode))
        return MakeRawLineDecoder(shape, lineBytes, file, options);
    switch (shape.dataTypeCode) {
        case 9:
            return MakeBilevelRunLineDecoder(shape, lineBytes, file, budget, options);
        case 10:
            // No options are passed here or for types 30 and 31, so `lenient` has no effect on
            // them.
            return MakeValueRunLineDecoder(shape, lineBytes, file, budget);
        case 24:
            return MakeG4LineDecoder(shape, lineBytes, file, budget, options);
        case 27:
        case 29:
            return MakeByteRunLineDecoder(shape, lineBytes, file, budget, options);
        case 30:
        case 31:
            return MakeJpegTileLineDecoder(shape, lineBytes, file, budget);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget,
                                             const LineOptions& options) {
    std::unique_ptr<LineDecoder> decoder = MakeDecoderOfType(shape, file, budget, options);
    // Setting the fill here reaches every type, also those whose maker is not given the options.
    if (decoder != nullptr) decoder->SetFill(options.fill);
    return decoder;
}

std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget, LineFill fill) {
    LineOptions options;
    options.fill = fill;
    return MakeLineDecoder(shape, file, budget, options);
}

}  // namespace qz
