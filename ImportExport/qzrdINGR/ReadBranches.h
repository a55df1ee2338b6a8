// One branch of the read per data type. Each builds the image into `context.bitmap` and
// returns ok, or the refusal or outOfMemory that stopped it; the read hands the results
// over and turns the outcome into the module's status (ModuleStatus).
// The file stands just behind header block 1 when a branch starts.
#ifndef QZ_READ_BRANCHES_H
#define QZ_READ_BRANCHES_H

#include "ReadContext.h"
#include "core/format/ReadStatus.h"

namespace qz {

ReadStatus ReadUncompressedBranch(ReadContext& context);      // data type 2
ReadStatus ReadBilevelRunLengthBranch(ReadContext& context);  // data type 9
ReadStatus ReadGroup4Branch(ReadContext& context);            // data type 24
ReadStatus ReadColourRunLengthBranch(ReadContext& context);   // data type 27
ReadStatus ReadTiledBranch(ReadContext& context);             // data type 65

}  // namespace qz

#endif
