// The file reader on Windows: the UTF-16 path goes to CreateFileW as it stands (Windows
// paths are UTF-16 already, so there is nothing to convert), and the stream reads with
// ReadFile at an offset of its own (an OVERLAPPED offset on the synchronous handle), so a
// duplicate of the handle can serve another thread.
//
// Only disk files are read: a directory does not open without FILE_FLAG_BACKUP_SEMANTICS,
// and a console or pipe (say "CON") is refused after the open, since reading one could
// wait for input that never comes.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/platform/FileByteStream.h"

namespace qz {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::BasicFileByteStream(const PathChar16* path,
                                                   const MemoryAllocator& allocator)
    : ByteStream(buffer_, Capacity), allocator_(allocator) {
    Open(path);
}

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::BasicFileByteStream(const char* path,
                                                   const MemoryAllocator& allocator)
    : ByteStream(buffer_, Capacity), allocator_(allocator) {
    // UTF-8 to UTF-16; a path that is not valid UTF-8 names no file.
    if (path == nullptr || path[0] == 0) return;
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) return;
    std::wstring wide;
    try {
        wide.resize(static_cast<std::size_t>(units));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units) != units)
        return;
    Open(wide.c_str());
}

template <std::size_t Capacity>
template <class PathChar>
void BasicFileByteStream<Capacity>::Open(const PathChar* path) {
    // Sharing read and write access, as a C runtime's open for reading does, lets the module
    // read a file that its host or another program holds open.
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    const auto value = reinterpret_cast<std::intptr_t>(file);
    if (value == closedHandle) {  // INVALID_HANDLE_VALUE
        const DWORD attributes = GetFileAttributesW(path);
        notRegularFile_ =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        notRegularFile_ = true;
        CloseHandle(file);
        return;
    }
    LARGE_INTEGER length;
    if (GetFileSizeEx(file, &length) == 0) {
        CloseHandle(file);
        return;
    }
    handle_ = value;
    size_ = length.QuadPart > 0 ? static_cast<std::uint64_t>(length.QuadPart) : 0;
}

template <std::size_t Capacity>
std::unique_ptr<ByteStream> BasicFileByteStream<Capacity>::OpenAnother() const {
    HANDLE duplicate = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), AsHandle(handle_), GetCurrentProcess(), &duplicate, 0,
                        FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        return nullptr;
    }
    std::unique_ptr<ByteStream> another(new (allocator_) BasicFileByteStream<anotherBufferSize>(
        reinterpret_cast<std::intptr_t>(duplicate), size_, allocator_));
    if (another == nullptr) CloseHandle(duplicate);
    return another;
}

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::~BasicFileByteStream() {
    if (!IsOpen()) return;
    CloseHandle(AsHandle(handle_));
}

template <std::size_t Capacity>
std::size_t BasicFileByteStream<Capacity>::ReadFromSource(std::uint8_t* destination,
                                                          std::size_t count) {
    // ReadFile takes a 32-bit count: larger requests go in pieces.
    constexpr std::size_t largestPiece = 0x40000000;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t piece = count - done < largestPiece ? count - done : largestPiece;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position_ & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), destination + done, static_cast<DWORD>(piece), &got,
                      &at) ||
            got == 0) {
            break;  // the end of the file, or an error, which ends the data the same way
        }
        done += got;
        position_ += got;
    }
    return done;
}

template class BasicFileByteStream<ByteStream::bufferSize>;
template class BasicFileByteStream<ByteStream::anotherBufferSize>;

}  // namespace qz
