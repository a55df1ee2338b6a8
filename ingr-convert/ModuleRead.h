// One file through the module, as a host does it: the probe, the read, and the image block
// taken over, read in place and freed with GlobalLock / GlobalUnlock / GlobalFree. Only
// regular files are handed to the module: opening anything else (a FIFO) could wait for
// ever.
#ifndef INGR_CONVERT_MODULE_READ_H
#define INGR_CONVERT_MODULE_READ_H

#include <cstdint>
#include <string>

#include "ImageBlock.h"
#include "ImportModule.h"

namespace ingrconvert {

struct ModuleReadResult {
    std::int32_t probe = 0;    // what qzCanReadFileW answered
    QzStatus status = E_FAIL;  // what qzReadImageW answered
    ImageBlock block;          // the image block on S_OK, locked until the result goes
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::string description;  // UTF-8
    std::string problem;      // set when the tool refused the path or could not take over the block
};

// `path` is UTF-8; it is handed to the module as UTF-16. The module keeps no state between
// calls, so this may run on several threads with the same entry points.
ModuleReadResult ReadWithModule(const ModuleEntryPoints& module, const std::string& path);

// "S_OK", "E_FAIL", "E_OUTOFMEMORY", or the value in hexadecimal.
std::string StatusName(QzStatus status);

}  // namespace ingrconvert

#endif
