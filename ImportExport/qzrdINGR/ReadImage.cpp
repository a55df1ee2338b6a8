// The read: header block 1, its checks, the dispatch on the data type and, when the branch
// has built the image, the hand-over of the results. The results are written only here,
// all together, once the image is complete.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ModuleStatus.h"
#include "ReadBranches.h"
#include "ReadContext.h"
#include "core/format/DataTypes.h"
#include "core/platform/FileByteStream.h"
#include "ingr/ModuleDataTypes.h"

namespace qz {

namespace {

struct DataTypeBranch {
    std::uint16_t dataTypeCode;
    const char16_t* description;
    ReadStatus (*read)(ReadContext&);
};

constexpr DataTypeBranch dataTypeBranches[] = {
    {dataTypeGroup4, u"Intergraph Type 24", ReadGroup4Branch},
    {dataTypeColourRunLength, u"Intergraph Type 27", ReadColourRunLengthBranch},
    {dataTypeUncompressed8Bit, u"Intergraph Type 2", ReadUncompressedBranch},
    {dataTypeBilevelRunLength, u"Intergraph Type 9", ReadBilevelRunLengthBranch},
    {dataTypeTiled, u"Intergraph Type 65 (Tiled)", ReadTiledBranch},
};

void CopyDescription(const char16_t* text, QzChar16* destination) {
    std::size_t length = 0;
    while (text[length] != 0 && length + 1 < QZ_DESCRIPTION_LENGTH) ++length;
    for (std::size_t i = 0; i < length; ++i) destination[i] = static_cast<QzChar16>(text[i]);
    destination[length] = 0;
}

// The read up to the hand-over, in the reader's own outcomes.
ReadStatus ReadImage(ReadContext& context, const DataTypeBranch*& branch) {
    ByteStream& file = context.file;
    file.Read(context.headerBlock1, sizeof context.headerBlock1);  // short files read as zeros
    context.header = ParseHeaderBlock1(context.headerBlock1);
    context.width = context.header.pixelsPerLine;
    context.lines = context.header.numberOfLines;
    context.dataOffset = DataOffset(context.header.wordsToFollow);
    context.resolution = ResolutionFromDevice(context.header.deviceResolution);

    if (!HasReadableHeaderWords(context.header)) return ReadStatus::notIngr;
    const std::uint16_t code = context.header.dataTypeCode;
    if (!ModuleReadsDataType(code)) return ReadStatus::unsupportedType;
    branch = std::find_if(std::begin(dataTypeBranches), std::end(dataTypeBranches),
                          [code](const DataTypeBranch& b) { return b.dataTypeCode == code; });
    if (branch == std::end(dataTypeBranches)) return ReadStatus::unsupportedType;
    if (context.width > headerDimensionLimit || context.lines > headerDimensionLimit) {
        return ReadStatus::badHeader;
    }
    return branch->read(context);  // on a failure the context frees whatever it left
}

}  // namespace

QzStatus ReadIngrImage(ByteStream& file, ReadResults results, const ReadMemory& memory) {
    ReadContext context(file, results, memory);
    const DataTypeBranch* branch = nullptr;
    const ReadStatus status = ReadImage(context, branch);
    if (status != ReadStatus::ok) return ModuleStatus(status);

    context.bitmap.Unlock();
    *results.bitmap = context.bitmap.Release();
    *results.xResolution = context.resolution;
    *results.yResolution = context.resolution;
    CopyDescription(branch->description, results.description);
    return ModuleStatus(ReadStatus::ok);
}

QzStatus ReadIngrFile(const QzChar16* path, ReadResults results, const ReadMemory& memory) {
    FileByteStream file(path, memory.workMemory);
    if (!file.IsOpen()) return E_FAIL;
    return ReadIngrImage(file, results, memory);
}

}  // namespace qz
