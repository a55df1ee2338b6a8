// Data type 9: bilevel lines as 16-bit little-endian run lengths that alternate off (value
// 0) and on (value 1), starting with off. A line holds an odd number of runs, so it begins
// and ends with an off run, either of which may be 0 long; runs never cross lines. With line
// headers the header says how many runs a line holds; without them (in tiles) a line ends
// where its runs add up to the width and their number is odd.
#ifndef QZ_INGR_BILEVEL_RUN_LINES_H
#define QZ_INGR_BILEVEL_RUN_LINES_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

std::unique_ptr<LineDecoder> MakeBilevelRunLineDecoder(const LineShape& shape,
                                                       std::size_t lineBytes, ByteStream& file,
                                                       WorkingMemoryBudget* budget,
                                                       const LineOptions& options);

}  // namespace qz

#endif
