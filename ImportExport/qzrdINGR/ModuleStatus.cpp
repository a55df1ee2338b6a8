#include "ModuleStatus.h"

namespace qz {

QzStatus ModuleStatus(ReadStatus status) {
    switch (status) {
        case ReadStatus::ok:
            return S_OK;
        case ReadStatus::outOfMemory:
            return E_OUTOFMEMORY;
        case ReadStatus::notIngr:
        case ReadStatus::unsupportedType:
        case ReadStatus::badHeader:
        case ReadStatus::notRegularFile:
        case ReadStatus::cannotOpen:
        case ReadStatus::overLimit:
        case ReadStatus::invalidArgument:
            break;
    }
    // The host knows one failure besides memory: the file is not one this module reads.
    return E_FAIL;
}

}  // namespace qz
