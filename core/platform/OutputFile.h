// A file that appears under its name only when it is complete: written under a short hidden
// name of its own (".ingr-XXXXXXXX.tmp") in the target's folder, made new so that nothing
// existing is ever opened, flushed to the disk and then renamed over the target, which it
// replaces (a symbolic link of that name is replaced itself, never followed). A file that is
// never committed is removed when the object goes. Its names are held in working memory
// (from the allocator of the budget it is given), and its error in a text of its own, so that
// it takes nothing from the C++ heap. OutputFilePosix.cpp and OutputFileWin32.cpp hold each
// system's part.
#ifndef QZ_PLATFORM_OUTPUT_FILE_H
#define QZ_PLATFORM_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/platform/Memory.h"

namespace qz {

class OutputFile {
public:
    // Names from `budget`'s allocator (null: the system's heap).
    explicit OutputFile(WorkingMemoryBudget* budget = nullptr)
        : temporary_(WorkAllocator<PathChar>(budget)), target_(WorkAllocator<PathChar>(budget)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Makes the temporary file beside `target` (UTF-8; any byte string on POSIX systems).
    // False, with Error() set, when it cannot be made.
    bool Create(const char* target);
#if defined(_WIN32)
    bool Create(const wchar_t* target);
#endif

    // Writes at the current position, which moves on; false (Error() set) when not all of
    // the bytes could be written.
    bool Write(const void* data, std::size_t size);
    // Moves the position to `offset` from the start.
    bool Seek(std::uint64_t offset);
    // Flushes, closes and renames the file to its target; false (Error() set, the file
    // removed) on failure.
    bool Commit();

    // Why the last call failed; empty before any failure.
    const char* Error() const {
        return error_;
    }

private:
#if defined(_WIN32)
    using PathChar = wchar_t;
#else
    using PathChar = char;
#endif
    using PathText =
        std::basic_string<PathChar, std::char_traits<PathChar>, WorkAllocator<PathChar>>;

    void CloseAndRemove();
    void SetError(const char* text);

    std::intptr_t handle_ = -1;  // a file descriptor, or the HANDLE on Windows
    std::uint64_t position_ = 0;
    char error_[192] = {};
    PathText temporary_, target_;
};

}  // namespace qz

#endif
