/*
 * Keeps a sink's bytes in a vector with one position shared by writing and reading. A write
 * overwrites or extends the vector from that position, so a caller that wants to read back what it
 * wrote has to seek first. The size follows the vector's length after each write that stores
 * bytes.
 */
#include "OutputSink.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ingrconvert {

MemorySink::MemorySink(std::vector<std::uint8_t> contents) : contents_(std::move(contents)) {
    size_ = contents_.size();
}

bool MemorySink::Write(const void* data, std::size_t size) {
    if (size == 0) return true;
    // Keeps at + size from wrapping round, and makes the narrowing of the position below lossless.
    if (position_ > SIZE_MAX - size) {
        if (error_.empty()) error_ = "the data is too large to be held in memory";
        return false;
    }
    const auto at = static_cast<std::size_t>(position_);
    // Called from libpng and libtiff, which cannot pass an exception on: a failed
    // allocation is a failed write.
    try {
        // The resize fills with zeros: with 4 bytes held, writing 2 at position 10 gives 12 bytes,
        // of which 4 to 9 are zero.
        if (contents_.size() < at + size) contents_.resize(at + size);
    } catch (const std::bad_alloc&) {
        if (error_.empty()) error_ = "out of memory";
        return false;
    }
    std::memcpy(contents_.data() + at, data, size);
    position_ = at + size;
    size_ = contents_.size();
    return true;
}

std::size_t MemorySink::Read(void* data, std::size_t size) {
    if (position_ >= contents_.size()) return 0;
    const auto at = static_cast<std::size_t>(position_);
    const std::size_t count = std::min(size, contents_.size() - at);
    std::memcpy(data, contents_.data() + at, count);
    position_ = at + count;
    return count;
}

std::vector<std::uint8_t> MemorySink::TakeContents() {
    position_ = size_ = 0;
    return std::move(contents_);
}

}  // namespace ingrconvert
