// A ByteStream over the caller's read callbacks (ingr_open_callbacks). One CallbackSource
// holds the callbacks for a handle and closes them when it goes; every stream over it (the
// handle's own and those of OpenAnother, which a tiled read gives its worker threads) reads
// through it. The callbacks have one position and need not be thread-safe, so the streams
// take turns under the source's lock and each seeks to its own position before it reads.
#ifndef INGR_LIBRARY_CALLBACK_STREAM_H
#define INGR_LIBRARY_CALLBACK_STREAM_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "ingr/ingr.h"

namespace qz::library {

class CallbackSource {
public:
    // Takes over the callbacks: their close is called when the source is destroyed.
    explicit CallbackSource(const ingr_read_callbacks& callbacks) : callbacks_(callbacks) {}
    ~CallbackSource();
    CallbackSource(const CallbackSource&) = delete;
    CallbackSource& operator=(const CallbackSource&) = delete;

    // Asks the callbacks for the size; false when they cannot tell.
    bool LearnSize();
    std::uint64_t Size() const { return size_; }
    // Up to `count` bytes from `offset`; fewer at the end of the data or on an error.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count);

private:
    ingr_read_callbacks callbacks_;
    std::uint64_t size_ = 0;
    std::mutex mutex_;  // one call into the callbacks at a time
    // Where the callbacks stand, when known: a read that starts there needs no seek.
    std::uint64_t position_ = 0;
    bool positionKnown_ = false;
};

template <std::size_t Capacity>
class CallbackByteStream final : public ByteStream {
public:
    // The source must outlive the stream and every stream of its OpenAnother, which come
    // from `allocator`.
    CallbackByteStream(CallbackSource& source, const MemoryAllocator& allocator)
        : ByteStream(buffer_, Capacity), source_(source), allocator_(allocator) {}
    std::unique_ptr<ByteStream> OpenAnother() const override {
        return std::unique_ptr<ByteStream>(
            new (allocator_) CallbackByteStream<anotherBufferSize>(source_, allocator_));
    }

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override {
        const std::size_t got = source_.ReadAt(position_, destination, count);
        position_ += got;
        return got;
    }
    bool SeekSource(std::uint64_t offset) override {
        position_ = offset;
        return true;
    }
    std::uint64_t SizeOfSource() const override { return source_.Size(); }

private:
    CallbackSource& source_;
    MemoryAllocator allocator_;
    std::uint64_t position_ = 0;  // where this stream's next read starts
    std::uint8_t buffer_[Capacity];
};

// The stream a handle opens over its callbacks.
using HandleCallbackStream = CallbackByteStream<ByteStream::bufferSize>;

}  // namespace qz::library

#endif
