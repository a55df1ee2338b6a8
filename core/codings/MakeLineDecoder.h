// The choice of line decoder for a data type: the one place that knows every coding.
#ifndef QZ_INGR_MAKE_LINE_DECODER_H
#define QZ_INGR_MAKE_LINE_DECODER_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

// A decoder for `shape` reading from `file`, which stands at the first coded byte and
// outlives the decoder; its working memory is charged to `budget` (may be null); it reads
// as `options` say. Null for a data type no decoder reads, or a layout its coding cannot
// give.
std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget,
                                             const LineOptions& options);
// The same with the library's reading, lines that do not come whole showing `fill`.
std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget, LineFill fill = {});

}  // namespace qz

#endif
