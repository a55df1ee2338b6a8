// The module's face of the reader's outcomes: the one place where a ReadStatus becomes the
// status value a host receives.
#ifndef QZ_MODULE_STATUS_H
#define QZ_MODULE_STATUS_H

#include "core/format/ReadStatus.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qz {

// S_OK for ok, E_OUTOFMEMORY for outOfMemory, E_FAIL for every refusal.
QzStatus ModuleStatus(ReadStatus status);

}  // namespace qz

#endif
