// The module's three exports. Nothing is thrown across them: every result is a plain value.
#include <new>

#include "ReadContext.h"
#include "ingr/Probe.h"
#include "core/platform/FileByteStream.h"
#include "qzrdINGR/qzrdINGR.h"

extern "C" {

// A path that cannot be opened and a thrown exception also answer 0, so the host cannot tell them
// from a rejected file.
QZ_EXPORT int32_t QZ_CALL qzCanReadFileW(const QzChar16* path) {
    try {
        qz::FileByteStream file(path);
        if (!file.IsOpen()) return 0;
        return qz::ProbeIngrFile(file) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

QZ_EXPORT int32_t QZ_CALL qzCanSave(void) {
    return 0;
}

QZ_EXPORT QzStatus QZ_CALL qzReadImageW(const QzChar16* path, HGLOBAL* bitmap, int32_t* xResolution,
                                        int32_t* yResolution, QzChar16* description) {
    try {
        // The braces fill ReadResults by position; the two resolution pointers share a type, so
        // swapping them would still compile.
        return qz::ReadIngrFile(path, {bitmap, xResolution, yResolution, description});
    } catch (const std::bad_alloc&) {
        // The same status as a read that reports outOfMemory itself.
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // extern "C"
