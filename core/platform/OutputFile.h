// A file that appears under its name only when it is complete: written under a short hidden
// name of its own (".ingr-XXXXXXXX.tmp") in the target's folder, made new so that nothing
// existing is ever opened, flushed to the disk and then renamed over the target, which it
// replaces (a symbolic link of that name is replaced itself, never followed). A file that is
// never committed is removed when the object goes. OutputFilePosix.cpp and
// OutputFileWin32.cpp hold each system's part.
#ifndef QZ_PLATFORM_OUTPUT_FILE_H
#define QZ_PLATFORM_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

class OutputFile {
public:
    OutputFile() = default;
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

    const std::string& Error() const {
        return error_;
    }

private:
    void CloseAndRemove();

    std::intptr_t handle_ = -1;  // a file descriptor, or the HANDLE on Windows
    std::uint64_t position_ = 0;
    std::string error_;
#if defined(_WIN32)
    std::wstring temporary_, target_;
#else
    std::string temporary_, target_;
#endif
};

}  // namespace qz

#endif
