// With line headers, W - 2 must be exactly the line's bytes in words: a line of an odd
// number of bytes is followed by one padding byte, which is skipped. Read leniently, the line
// the data ends in keeps its whole samples that the file holds.
#include "core/codings/RawLines.h"

#include <bit>
#include <cstddef>
#include <utility>

#include "core/format/DataTypes.h"
#include "core/codings/LineDecoderBase.h"
#include "core/format/LineHeader.h"

namespace qz {

namespace {

// Samples of `sampleBytes` bytes from little-endian to the machine's order, in place.
void ToMachineOrder(std::uint8_t* line, std::size_t bytes, std::uint32_t sampleBytes) {
    if constexpr (std::endian::native == std::endian::little) {
        (void)line;
        (void)bytes;
        (void)sampleBytes;
    } else {
        for (std::size_t at = 0; at + sampleBytes <= bytes; at += sampleBytes) {
            for (std::uint32_t i = 0; i < sampleBytes / 2; ++i)
                std::swap(line[at + i], line[at + sampleBytes - 1 - i]);
        }
    }
}

class RawLines final : public StoppingLineDecoder {
public:
    RawLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
             std::uint32_t sampleBytes, bool lenient)
        : StoppingLineDecoder(shape, lineBytes),
          file_(file),
          sampleBytes_(sampleBytes),
          lenient_(lenient) {}

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        const std::size_t bytes = LineByteCount();
        const bool headers = Shape().lineHeaders;
        if (headers) {
            std::uint8_t header[lineHeaderBytes];
            if (file_.Read(header, sizeof header) < sizeof header)
                return Stop(DamageKind::endOfData);
            const std::uint64_t words = (std::uint64_t{bytes} + 1) / 2;
            if (words > mostLineDataWords ||
                LineDataWords(header, LineIndex(), static_cast<std::uint32_t>(words),
                              static_cast<std::uint32_t>(words)) < 0)
                return Stop(DamageKind::badLineHeader);
        }
        if (const std::size_t got = file_.Read(line, bytes); got < bytes) {
            if (!lenient_) return Stop(DamageKind::endOfData);
            const std::size_t kept = got - got % sampleBytes_;
            if (sampleBytes_ > 1) ToMachineOrder(line, kept, sampleBytes_);
            FillLineFrom(line, kept);
            return StopKeepingLine(DamageKind::endOfData);
        }
        // A missing padding byte after the last line costs nothing: the line came whole.
        if (headers && bytes % 2 != 0) file_.ReadByte();
        if (sampleBytes_ > 1) ToMachineOrder(line, bytes, sampleBytes_);
        return true;
    }

    ByteStream& file_;
    std::uint32_t sampleBytes_;
    bool lenient_;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeRawLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                ByteStream& file, const LineOptions& options) {
    const DataTypeTraits* traits = FindDataType(shape.dataTypeCode);
    const std::uint32_t sampleBytes = traits != nullptr ? BytesPerSample(*traits) : 1;
    return std::make_unique<RawLines>(shape, lineBytes, file, sampleBytes, options.lenient);
}

}  // namespace qz
