/*
 * Codes uncompressed sample pictures into stored lines and builds whole untiled files around them.
 * MakeUntiledFile fills an IngrFileBuilder with what EncodeLines returns. EncodeLines checks the
 * size of the samples, hands type 24 as a whole to the Group 4 encoder and sends the other types
 * line by line through AppendCodedLine. A type without a writer ends in std::invalid_argument
 * before a line is coded.
 */
#include "LineEncoders.h"

#include <cstddef>
#include <stdexcept>

#include "G4Encoder.h"
#include "IngrFileBuilder.h"
#include "core/codings/LineDecoder.h"
#include "core/codings/LineEncoders.h"
#include "core/format/DataTypes.h"
#include "core/format/HeaderFields.h"

namespace qztest {

namespace {

std::size_t PictureLineBytes(const SamplePicture& picture) {
    qz::LineShape shape;
    shape.dataTypeCode = picture.dataTypeCode;
    shape.width = picture.width;
    shape.lines = picture.height;
    return qz::LineBytes(shape);
}

// Type 24 is refused here too, so EncodeLines has to branch off to Group 4 before it calls this.
void RequireLineWriter(std::uint16_t code) {
    if (!qz::StoresPlainSamples(code) && code != 9 && code != 10 && code != 27 && code != 29)
        throw std::invalid_argument("no writer for this data type");
}

}  // namespace

std::uint32_t PixelBytes(std::uint16_t dataTypeCode) {
    const qz::DataTypeTraits* traits = qz::FindDataType(dataTypeCode);
    if (traits == nullptr || traits->bands == 0)
        throw std::invalid_argument("no pixels of this data type");
    return traits->bands * qz::BytesPerSample(*traits);
}

void AppendCodedLine(std::uint16_t dataTypeCode, const std::uint8_t* line, std::uint32_t width,
                     std::uint32_t lineIndex, bool lineHeaders, std::vector<std::uint8_t>& out) {
    RequireLineWriter(dataTypeCode);
    qz::WorkBytes coded;
    qz::EncodeLine(dataTypeCode, line, width, coded);
    // A line behind its header; lines of an odd length get a padding byte.
    if (lineHeaders) {
        // Rounded up to 16-bit words: 5 coded bytes make 3 words, and the header then says 5,
        // because its count takes in the two header words behind it.
        const std::size_t words = (coded.size() + 1) / 2;
        if (words + 2 > 0xFFFF) throw std::length_error("line too long for a line header");
        PutLE16(out, 0x5900);
        PutLE16(out, static_cast<std::uint16_t>(words + 2));
        // Lines are numbered from 1 in 16 bits, so index 65535 is stored as 0.
        PutLE16(out, static_cast<std::uint16_t>(lineIndex + 1));
        PutLE16(out, 0);
    }
    out.insert(out.end(), coded.begin(), coded.end());
    if (lineHeaders && coded.size() % 2 != 0) out.push_back(0);
}

std::vector<std::uint8_t> EncodeLines(const SamplePicture& picture, bool lineHeaders) {
    const std::size_t lineBytes = PictureLineBytes(picture);
    // The loop below steps through the samples by lineBytes, so a shorter vector would be read
    // past its end.
    if (picture.lines.size() != lineBytes * picture.height)
        throw std::invalid_argument("picture lines do not match its shape");
    if (picture.dataTypeCode == 24) return EncodeG4(picture.lines, picture.width, picture.height);
    RequireLineWriter(picture.dataTypeCode);
    Bytes out;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        AppendCodedLine(picture.dataTypeCode, picture.lines.data() + y * lineBytes,
                        picture.width, y, lineHeaders, out);
    }
    return out;
}

std::vector<std::uint8_t> MakeUntiledFile(const SamplePicture& picture, bool lineHeaders,
                                          std::uint8_t orientation) {
    IngrFileBuilder builder;
    builder.dataTypeCode = picture.dataTypeCode;
    builder.pixelsPerLine = picture.width;
    builder.numberOfLines = picture.height;
    builder.scanlineOrientation = orientation;
    builder.data = EncodeLines(picture, lineHeaders);
    Bytes file = builder.Build();
    // Patched into the built bytes; type 24 gets 0 even when headers were asked for, since
    // EncodeLines wrote none.
    file[qz::headerBlock1::scannableFlag] = lineHeaders && picture.dataTypeCode != 24 ? 1 : 0;
    file[qz::headerBlock1::version] = 3;
    return file;
}

}  // namespace qztest
