// Data type 24 pulled line by line: the Group 4 decoder (CCITTG4Dec) behind the line decoder
// interface, with working memory in proportion to the width, or growing with the coded data.
#ifndef QZ_G4_G4_LINES_H
#define QZ_G4_G4_LINES_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

std::unique_ptr<LineDecoder> MakeG4LineDecoder(const LineShape& shape, std::size_t lineBytes,
                                               ByteStream& file, WorkingMemoryBudget* budget,
                                               const LineOptions& options);

}  // namespace qz

#endif
