// The one vocabulary of outcomes inside the reader. The filter module turns it into its
// status codes (S_OK, E_FAIL, E_OUTOFMEMORY) and the reader library into ingr_status, each in
// one place; the decoders and the format layer know only this.
#ifndef QZ_INGR_READ_STATUS_H
#define QZ_INGR_READ_STATUS_H

#include <cstdint>

namespace qz {

enum class ReadStatus : std::uint8_t {
    ok,
    notIngr,          // not an Intergraph raster header
    unsupportedType,  // a data type or tile type that is not read
    badHeader,        // a header field that cannot be right
    notRegularFile,
    cannotOpen,
    outOfMemory,  // memory, or the working memory a read is allowed, is short
    overLimit,    // larger than the limits the caller set
    invalidArgument,
};

// Why a header is refused: the outcome, the field that shows it (a static name such as
// "pixelsPerLine"; null when no one field does) and, for unsupportedType, the code.
struct HeaderRefusal {
    ReadStatus status = ReadStatus::ok;
    const char* field = nullptr;
    std::uint16_t dataTypeCode = 0;
};

}  // namespace qz

#endif
