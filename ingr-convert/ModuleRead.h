// One file through the module, as a host does it: the probe, the read, and the image block
// copied out and freed with GlobalLock / GlobalUnlock / GlobalFree.
#ifndef INGR_CONVERT_MODULE_READ_H
#define INGR_CONVERT_MODULE_READ_H

#include <cstdint>
#include <string>
#include <vector>

#include "ImportModule.h"

namespace ingrconvert {

using Bytes = std::vector<std::uint8_t>;

struct ModuleReadResult {
    std::int32_t probe = 0;    // what qzCanReadFileW answered
    QzStatus status = E_FAIL;  // what qzReadImageW answered
    Bytes block;               // the whole image block on S_OK, exactly as handed back
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::string description;  // UTF-8
    std::string problem;      // set when the tool could not take over the block, or the path
};

// `path` is UTF-8; it is handed to the module as UTF-16. The module keeps no state between
// calls, so this may run on several threads with the same entry points.
ModuleReadResult ReadWithModule(const ModuleEntryPoints& module, const std::string& path);

// "S_OK", "E_FAIL", "E_OUTOFMEMORY", or the value in hexadecimal.
std::string StatusName(QzStatus status);

}  // namespace ingrconvert

#endif
