// A ByteStream over a file named by a UTF-16 path, opened for binary reading. The file is
// closed when the stream is destroyed. Only regular files open: a directory, a FIFO, a
// device or a socket is refused at once, without waiting for a writer or for input.
//
// Reads are positional (pread on POSIX, ReadFile with an offset on Windows) from a position
// the stream keeps itself, so that OpenAnother can hand a duplicate of the same open handle
// to another thread: both read the very file that was opened, even if it has been renamed
// or replaced since, which opening the path again would not promise, and neither moves the
// other's position. Those streams have a smaller buffer (anotherBufferSize): each serves
// one tile at a time, and many threads then cost little memory; they come from the
// allocator the stream was made with.
#ifndef QZ_PLATFORM_FILE_BYTE_STREAM_H
#define QZ_PLATFORM_FILE_BYTE_STREAM_H

#include <cstddef>
#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

// One UTF-16 code unit of a path: the system's wide character on Windows.
#ifdef _WIN32
using PathChar16 = wchar_t;
#else
using PathChar16 = char16_t;
#endif

template <std::size_t Capacity>
class BasicFileByteStream final : public ByteStream {
public:
    // Opens the file; IsOpen() tells whether that worked. The streams of OpenAnother come
    // from `allocator`.
    explicit BasicFileByteStream(const PathChar16* path,
                                 const MemoryAllocator& allocator = SystemMemory());
    // The same with a narrow path: any byte string on POSIX systems, UTF-8 on Windows.
    explicit BasicFileByteStream(const char* path,
                                 const MemoryAllocator& allocator = SystemMemory());
    ~BasicFileByteStream() override;
    bool IsOpen() const { return handle_ != closedHandle; }
    // After an open that failed: true when the name was there but named no regular file.
    bool RefusedAsNotRegularFile() const { return notRegularFile_; }
    std::unique_ptr<ByteStream> OpenAnother() const override;

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override;
    bool SeekSource(std::uint64_t offset) override;
    std::uint64_t SizeOfSource() const override { return size_; }

private:
    template <std::size_t>
    friend class BasicFileByteStream;
    // Takes over an open handle (a duplicate) of a file of `size` bytes.
    BasicFileByteStream(std::intptr_t handle, std::uint64_t size, const MemoryAllocator& allocator);

    // Opens `path` in the system's own form (UTF-8 bytes on POSIX, UTF-16 on Windows).
    template <class PathChar>
    void Open(const PathChar* path);

    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle_ = closedHandle;  // a file descriptor or a Windows HANDLE
    bool notRegularFile_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;  // where the next read starts
    MemoryAllocator allocator_;   // of the streams of OpenAnother
    std::uint8_t buffer_[Capacity];
};

// What both systems share: a duplicate handle taken over, and seeks that only move the
// position the next positional read starts at.
template <std::size_t Capacity>
BasicFileByteStream<Capacity>::BasicFileByteStream(std::intptr_t handle, std::uint64_t size,
                                                   const MemoryAllocator& allocator)
    : ByteStream(buffer_, Capacity), handle_(handle), size_(size), allocator_(allocator) {}

template <std::size_t Capacity>
bool BasicFileByteStream<Capacity>::SeekSource(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    position_ = offset;
    return true;
}

// The stream a read opens.
using FileByteStream = BasicFileByteStream<ByteStream::bufferSize>;

// Defined, for these two sizes, in the platform's file.
extern template class BasicFileByteStream<ByteStream::bufferSize>;
extern template class BasicFileByteStream<ByteStream::anotherBufferSize>;

}  // namespace qz

#endif
