// UTF-16 paths, as callers on Windows give them, turned into the UTF-8 that the POSIX file
// functions take.
#ifndef QZ_PLATFORM_UTF16_PATH_H
#define QZ_PLATFORM_UTF16_PATH_H

#include <string>

namespace qz {

// Converts a zero-terminated UTF-16 string to UTF-8. False for an empty path and for one
// that holds an unpaired surrogate, which names no file.
bool Utf16PathToUtf8(const char16_t* path, std::string& utf8);

}  // namespace qz

#endif
