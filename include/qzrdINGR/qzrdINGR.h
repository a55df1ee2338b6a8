/*
 * qzrdINGR: import filter for Intergraph raster files.
 *
 * A host loads the module (qzrdINGR.dll on Windows, libqzrdINGR.so elsewhere), asks
 * qzCanReadFileW whether it should offer a file to it, and reads the file with
 * qzReadImageW. The module reads data types 2 (uncompressed 8-bit grey), 9 (bilevel
 * run-length), 24 (CCITT Group 4), 27 (24-bit colour run-length) and 65 (tiled, Group 4 or
 * uncompressed 8-bit tiles). It writes no files: qzCanSave is always 0.
 *
 * Every image comes back as a packed device-independent bitmap in one movable global memory
 * block (see qzGlobalMemory.h): a 40-byte BITMAPINFOHEADER, 2, 256 or 0 RGBQUAD palette
 * entries, then the pixel rows, bottom row first, each padded to a multiple of 4 bytes; 1, 8
 * or 24 bits per pixel. The block is unlocked when it is handed over and belongs to the
 * host, which frees it with GlobalFree.
 *
 * The module keeps no state between calls: every call opens the file, reads it on the
 * caller's thread and closes it before it returns, so calls may run on several threads at
 * once.
 */
#ifndef QZ_RD_INGR_H
#define QZ_RD_INGR_H

#include <stdint.h>

#include "qzGlobalMemory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One UTF-16 code unit of a path or of the description text. */
#ifdef _WIN32
typedef wchar_t QzChar16;
#else
#ifdef __cplusplus
typedef char16_t QzChar16;
#else
typedef uint_least16_t QzChar16;
#endif
#endif

/* The result of qzReadImageW: a 32-bit Windows status value. */
typedef int32_t QzStatus;

/* The values as signed 32-bit integers, so that they compare equal to a QzStatus. */
#ifndef S_OK
#define S_OK 0 /* the image was read */
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (-2147024882) /* 0x8007000E: memory could not be obtained */
#endif
#ifndef E_FAIL
#define E_FAIL (-2147467259) /* 0x80004005: cannot open, or not a file the module reads */
#endif

/* Length of the description buffer, in UTF-16 code units including the terminator. */
#define QZ_DESCRIPTION_LENGTH 64

#if defined(QZ_BUILDING_MODULE) && !defined(_WIN32)
#define QZ_EXPORT __attribute__((visibility("default")))
#else
#define QZ_EXPORT
#endif

#ifdef _WIN32
#define QZ_CALL __stdcall
#else
#define QZ_CALL
#endif

/*
 * 1 if the file named by the zero-terminated UTF-16 path is an Intergraph raster of a data
 * type that qzReadImageW reads, 0 otherwise (also when it cannot be opened). Decides from
 * header block 1 and, for tiled files, the start of the tile directory.
 */
QZ_EXPORT int32_t QZ_CALL qzCanReadFileW(const QzChar16* path);

/* Always 0: the module cannot write files. */
QZ_EXPORT int32_t QZ_CALL qzCanSave(void);

/*
 * Reads the file named by the zero-terminated UTF-16 path.
 *
 * S_OK: *bitmap receives the handle of the image block (unlocked; the caller owns it and
 *   frees it with GlobalFree), *xResolution and *yResolution both receive the resolution in
 *   dots per inch, and description (QZ_DESCRIPTION_LENGTH code units) receives a
 *   zero-terminated text naming the data type, such as "Intergraph Type 24".
 * E_FAIL: the file cannot be opened, or it is not an Intergraph raster of a data type that
 *   the module reads.
 * E_OUTOFMEMORY: the image block or a working buffer could not be obtained.
 *
 * On E_FAIL and E_OUTOFMEMORY none of the four result variables is touched and nothing is
 * left allocated or open. The pointers must be valid; they are not tested for NULL.
 */
QZ_EXPORT QzStatus QZ_CALL qzReadImageW(const QzChar16* path, HGLOBAL* bitmap, int32_t* xResolution,
                                        int32_t* yResolution, QzChar16* description);

#ifdef __cplusplus
}
#endif

#endif /* QZ_RD_INGR_H */
