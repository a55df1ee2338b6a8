/*
 * Serves reads from a buffer that is refilled from a source supplied by the derived class, here a
 * block of memory. The unread bytes lie between `next_` and `end_`; `bufferStart_` is the stream
 * offset of the buffer's first byte, and `sourcePosition_` is where the next source read begins.
 */
#include "core/platform/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace qz {

std::size_t ByteStream::ReadSource(std::uint8_t* destination, std::size_t count) {
    // Once the source delivers nothing, it is not asked again until a Seek clears `ended_`. A
    // count of 0 returns early so that it is not mistaken for the end.
    if (ended_ || count == 0) return 0;
    const std::size_t got = ReadFromSource(destination, count);
    if (got == 0) ended_ = true;
    sourcePosition_ += got;
    return got;
}

bool ByteStream::Refill(std::size_t needed) {
    // Must come before ReadSource, which advances `sourcePosition_`.
    bufferStart_ = sourcePosition_;
    // Only the first refill after a seek is kept to the expected size; later ones ask for the full
    // capacity.
    const std::size_t wanted = std::min(std::max(nextRefillBytes_, needed), capacity_);
    nextRefillBytes_ = capacity_;
    const std::size_t got = ReadSource(buffer_, wanted);
    next_ = buffer_;
    end_ = buffer_ + got;
    return got != 0;
}

int ByteStream::ReadByteAfterRefill() {
    if (!Refill(1)) return endOfStream;
    return *next_++;
}

std::size_t ByteStream::Read(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        const auto buffered = static_cast<std::size_t>(end_ - next_);
        if (buffered != 0) {
            const std::size_t take = std::min(buffered, count - done);
            std::memcpy(out + done, next_, take);
            next_ += take;
            done += take;
            continue;
        }
        // Large remainders go straight from the source to the caller.
        if (count - done >= capacity_) {
            const std::size_t got = ReadSource(out + done, count - done);
            // These bytes bypassed the buffer, so it is emptied; otherwise a later Seek could
            // match old contents to the new `bufferStart_`.
            next_ = end_ = buffer_;
            bufferStart_ = sourcePosition_;
            if (got == 0) break;
            done += got;
        } else if (!Refill(count - done)) {
            break;
        }
    }
    return done;
}

void ByteStream::Seek(std::uint64_t offset, std::size_t expectedBytes) {
    // A seek inside the bytes already buffered costs nothing.
    const auto buffered = static_cast<std::uint64_t>(end_ - buffer_);
    // Bytes already consumed count too, so short steps back also stay in the buffer: with 100
    // bytes from offset 512, offsets 512 to 611 hit. Testing the lower bound first keeps the
    // subtraction from wrapping.
    if (offset >= bufferStart_ && offset - bufferStart_ < buffered) {
        next_ = buffer_ + (offset - bufferStart_);
        return;
    }
    next_ = end_ = buffer_;
    nextRefillBytes_ = std::clamp<std::size_t>(expectedBytes, 1, capacity_);
    // After a failed seek, reads deliver nothing until another seek succeeds.
    ended_ = !SeekSource(offset);
    sourcePosition_ = bufferStart_ = offset;
}

std::size_t MemoryByteStream::ReadFromSource(std::uint8_t* destination, std::size_t count) {
    if (position_ >= size_) return 0;
    const std::size_t take = std::min(count, size_ - position_);
    std::memcpy(destination, data_ + position_, take);
    position_ += take;
    return take;
}

std::unique_ptr<ByteStream> MemoryByteStream::OpenAnother() const {
    // The new stream gets the same bytes and allocator, but not this one's position.
    return std::unique_ptr<ByteStream>(new (allocator_) MemoryByteStream(data_, size_, allocator_));
}

bool MemoryByteStream::SeekSource(std::uint64_t offset) {
    // Past the end is allowed: reads there deliver nothing, as with a file.
    position_ = offset < size_ ? static_cast<std::size_t>(offset) : size_;
    return true;
}

}  // namespace qz
