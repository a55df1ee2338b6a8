/*
 * Movable global memory blocks, the kind of memory a qzrdINGR image comes back in.
 *
 * On Windows these are the system's own functions from <windows.h> (KERNEL32).
 * On other systems the library libqzGlobalMemory stands in for them with the same names,
 * arguments and results; the module allocates its images there and a host locks, sizes
 * and frees them through the same functions, so both must link that one library.
 *
 * Contract shared by both implementations, as far as qzrdINGR and its hosts rely on it:
 *  - A handle (HGLOBAL) names a block; it is not the block's address. GlobalLock gives the
 *    address of the first byte, valid until the matching GlobalUnlock. Locks are counted;
 *    GlobalUnlock returns nonzero while the block stays locked, 0 once the count reaches 0.
 *  - GMEM_ZEROINIT gives a block whose bytes are all 0; without it the contents are
 *    undefined.
 *  - GlobalReAlloc(h, n, GMEM_MOVEABLE) may move the block; its first min(old, new) bytes
 *    are kept and the returned handle replaces h. It fails (returns NULL, h still valid)
 *    when memory is short.
 *  - GlobalSize gives the size in bytes that was asked for; 0 for a NULL handle.
 *  - GlobalFree returns NULL on success and the handle itself on failure.
 *  - Every failure to obtain memory is a NULL handle or a NULL address, never a throw.
 */
#ifndef QZ_GLOBAL_MEMORY_H
#define QZ_GLOBAL_MEMORY_H

#ifdef _WIN32
#include <windows.h>
#else

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QzGlobalBlock* HGLOBAL;
typedef unsigned int UINT;
typedef int BOOL;
typedef size_t SIZE_T;
typedef void* LPVOID;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#if defined(QZ_BUILDING_GLOBAL_MEMORY)
#define QZ_GLOBAL_MEMORY_API __attribute__((visibility("default")))
#else
#define QZ_GLOBAL_MEMORY_API
#endif

QZ_GLOBAL_MEMORY_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
QZ_GLOBAL_MEMORY_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
QZ_GLOBAL_MEMORY_API LPVOID GlobalLock(HGLOBAL block);
QZ_GLOBAL_MEMORY_API BOOL GlobalUnlock(HGLOBAL block);
QZ_GLOBAL_MEMORY_API SIZE_T GlobalSize(HGLOBAL block);
QZ_GLOBAL_MEMORY_API HGLOBAL GlobalFree(HGLOBAL block);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */
#endif /* QZ_GLOBAL_MEMORY_H */
