// One branch of the read per data type. Each builds the image into `context.bitmap` and
// returns S_OK, or returns E_FAIL or E_OUTOFMEMORY; the read hands the results over.
// The file stands just behind header block 1 when a branch starts.
#ifndef QZ_READ_BRANCHES_H
#define QZ_READ_BRANCHES_H

#include "ReadContext.h"

namespace qz {

QzStatus ReadUncompressedBranch(ReadContext& context);      // data type 2
QzStatus ReadBilevelRunLengthBranch(ReadContext& context);  // data type 9
QzStatus ReadGroup4Branch(ReadContext& context);            // data type 24
QzStatus ReadColourRunLengthBranch(ReadContext& context);   // data type 27
QzStatus ReadTiledBranch(ReadContext& context);             // data type 65

}  // namespace qz

#endif
