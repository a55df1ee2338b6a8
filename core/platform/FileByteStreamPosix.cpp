#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/platform/FileByteStream.h"
#include "core/platform/Utf16Path.h"

namespace qz {

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::BasicFileByteStream(const PathChar16* path,
                                                   const MemoryAllocator& allocator)
    : ByteStream(buffer_, Capacity), allocator_(allocator) {
    std::string utf8;
    try {
        if (!Utf16PathToUtf8(path, utf8)) return;
    } catch (const std::bad_alloc&) {
        return;  // a path we cannot even hold names no file we can open
    }
    Open(utf8.c_str());
}

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::BasicFileByteStream(const char* path,
                                                   const MemoryAllocator& allocator)
    : ByteStream(buffer_, Capacity), allocator_(allocator) {
    if (path != nullptr && path[0] != 0) Open(path);
}

template <std::size_t Capacity>
template <class PathChar>
void BasicFileByteStream<Capacity>::Open(const PathChar* path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; once the file is known
    // to be a regular file the flag is cleared again (it means nothing for one anyway).
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A folder may refuse a read-only open outright on some systems.
        notRegularFile_ = errno == EISDIR;
        return;
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    const bool statusKnown = ::fstat(fd, &status) == 0;
    if (!statusKnown || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        notRegularFile_ = statusKnown && !S_ISREG(status.st_mode);
        ::close(fd);
        return;
    }
    handle_ = fd;
    size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

template <std::size_t Capacity>
std::unique_ptr<ByteStream> BasicFileByteStream<Capacity>::OpenAnother() const {
    // The duplicate shares the open file (and its file offset, which pread never moves).
    const int fd = ::fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    std::unique_ptr<ByteStream> another(
        new (allocator_) BasicFileByteStream<anotherBufferSize>(fd, size_, allocator_));
    if (another == nullptr) ::close(fd);
    return another;
}

template <std::size_t Capacity>
BasicFileByteStream<Capacity>::~BasicFileByteStream() {
    if (!IsOpen()) return;
    ::close(static_cast<int>(handle_));
}

template <std::size_t Capacity>
std::size_t BasicFileByteStream<Capacity>::ReadFromSource(std::uint8_t* destination,
                                                          std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (position_ > static_cast<std::uint64_t>(INT64_MAX)) break;
        const ssize_t got = ::pread(static_cast<int>(handle_), destination + done, count - done,
                                    static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
        position_ += static_cast<std::uint64_t>(got);
    }
    return done;
}

template class BasicFileByteStream<ByteStream::bufferSize>;
template class BasicFileByteStream<ByteStream::anotherBufferSize>;

}  // namespace qz
