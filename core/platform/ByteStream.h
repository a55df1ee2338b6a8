// A buffered, forward-reading byte stream with absolute seeks: what every decoder reads its
// file through. Decoders never see where the bytes come from: files (FileByteStream),
// memory (MemoryByteStream) and a caller's callbacks all come through the same interface.
//
// End of data is not an error: ReadByte gives endOfStream on every call once the data has
// ended, and Read gives fewer bytes than asked for (0 once the data has ended). A read
// error ends the data like the end of the file does. A seek is never reported as failed:
// a seek the source cannot make leaves the stream at its end until the next seek.
//
// A stream is used by one thread at a time. Threads that read the same data at once each
// take their own stream from OpenAnother.
//
// Streams on the heap live in working memory (Memory.h): `new (allocator) Stream(...)` takes
// them from an allocator, a plain `new` from the system's heap, and `delete` gives them back
// to where they came from. A stream made from an allocator makes its OpenAnother streams
// from the same one, so that the streams of a read's worker threads come from the read's.
#ifndef QZ_PLATFORM_BYTE_STREAM_H
#define QZ_PLATFORM_BYTE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "core/platform/Memory.h"

namespace qz {

class ByteStream {
public:
    static constexpr int endOfStream = -1;

    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    // Null (and no stream made) when the allocator has no memory.
    static void* operator new(std::size_t bytes, const MemoryAllocator& allocator) noexcept {
        return AllocateWorkMemory(bytes, allocator);
    }
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
        return AllocateWorkMemory(bytes, SystemMemory());
    }
    static void* operator new(std::size_t bytes) {
        void* memory = AllocateWorkMemory(bytes, SystemMemory());
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept { FreeWorkMemory(memory); }
    static void operator delete(void* memory, const MemoryAllocator&) noexcept {
        FreeWorkMemory(memory);
    }
    static void operator delete(void* memory, const std::nothrow_t&) noexcept {
        FreeWorkMemory(memory);
    }
    static void operator delete(void*, void*) noexcept {}

    // The next byte, 0 to 255, or endOfStream.
    int ReadByte() {
        if (next_ != end_) return *next_++;
        return ReadByteAfterRefill();
    }
    // Copies up to `count` bytes into `destination` and returns how many it copied; fewer
    // than `count` only when the data ends. Bytes of `destination` past the count returned
    // are left as they were.
    std::size_t Read(void* destination, std::size_t count);
    // The buffer of the streams a read opens; the streams of OpenAnother, which serve one
    // tile at a time, hold a smaller one, so that many threads cost little memory.
    static constexpr std::size_t bufferSize = 32768;
    static constexpr std::size_t anotherBufferSize = 8192;

    // Moves to `offset` bytes from the start of the data.
    void Seek(std::uint64_t offset) { Seek(offset, capacity_); }
    // The same, when the caller expects to read about `expectedBytes` from there: the next
    // refill of the buffer fetches that many bytes (or what the read in progress needs, if
    // more; never more than the buffer), so that a small record costs one small read rather
    // than a whole buffer. Later refills are of the full size again.
    void Seek(std::uint64_t offset, std::size_t expectedBytes);
    // The length of the data in bytes, as the source knew it when it was opened.
    std::uint64_t Size() const { return SizeOfSource(); }
    // A new stream over the same data, standing at its start, with its own position and
    // buffer, which another thread may read while this one is read; null when none can be
    // opened. It does not outlive the source this stream reads (the file or the bytes).
    virtual std::unique_ptr<ByteStream> OpenAnother() const = 0;

protected:
    // Reads through `buffer`, `capacity` bytes (at least 1) that the subclass owns.
    ByteStream(std::uint8_t* buffer, std::size_t capacity)
        : buffer_(buffer),
          capacity_(capacity),
          next_(buffer),
          end_(buffer),
          nextRefillBytes_(capacity) {}
    // Up to `count` bytes from the source's current position; 0 at its end or on an error.
    virtual std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) = 0;
    // Moves the source to an absolute offset; false if it cannot.
    virtual bool SeekSource(std::uint64_t offset) = 0;
    virtual std::uint64_t SizeOfSource() const = 0;

private:
    int ReadByteAfterRefill();
    // Refills the buffer with at least `needed` bytes where the source has them (at most
    // the buffer's size).
    bool Refill(std::size_t needed);
    std::size_t ReadSource(std::uint8_t* destination, std::size_t count);

    std::uint8_t* const buffer_;
    const std::size_t capacity_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t bufferStart_ = 0;  // source offset of buffer_[0]
    std::uint64_t sourcePosition_ = 0;
    bool ended_ = false;           // the source has ended or failed; stays so until a seek
    std::size_t nextRefillBytes_;  // set by a seek that names its expected bytes
};

// A stream over bytes in memory, which must outlive it.
class MemoryByteStream final : public ByteStream {
public:
    MemoryByteStream(const std::uint8_t* data, std::size_t size,
                     const MemoryAllocator& allocator = SystemMemory())
        : ByteStream(buffer_, sizeof buffer_), data_(data), size_(size), allocator_(allocator) {}
    // Shares the bytes, which must outlive the new stream too; from the same allocator.
    std::unique_ptr<ByteStream> OpenAnother() const override;

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override;
    bool SeekSource(std::uint64_t offset) override;
    std::uint64_t SizeOfSource() const override { return size_; }

private:
    std::uint8_t buffer_[bufferSize];
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    MemoryAllocator allocator_;
};

}  // namespace qz

#endif
