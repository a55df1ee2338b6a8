// Data type 10: 8-bit lines as pairs of little-endian words, a sample value and then how
// many pixels take it, the counts adding up to the width. With line headers the header
// says how many words a line's pairs take; without them (in tiles) a line ends where the
// counts reach the width.
#ifndef QZ_INGR_VALUE_RUN_LINES_H
#define QZ_INGR_VALUE_RUN_LINES_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

std::unique_ptr<LineDecoder> MakeValueRunLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                     ByteStream& file, WorkingMemoryBudget* budget);

}  // namespace qz

#endif
