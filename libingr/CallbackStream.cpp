#include "CallbackStream.h"

#include <algorithm>

namespace qz::library {

CallbackSource::~CallbackSource() {
    if (callbacks_.close != nullptr) callbacks_.close(callbacks_.context);
}

bool CallbackSource::LearnSize() {
    std::uint64_t size = 0;
    if (callbacks_.size(callbacks_.context, &size) != 0) return false;
    size_ = size;
    return true;
}

std::size_t CallbackSource::ReadAt(std::uint64_t offset, std::uint8_t* destination,
                                   std::size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!positionKnown_ || position_ != offset) {
        positionKnown_ = false;
        if (callbacks_.seek(callbacks_.context, offset) != 0) return 0;
        position_ = offset;
        positionKnown_ = true;
    }
    std::size_t done = 0;
    while (done < count) {
        // A callback that claims more than it was asked for has broken its promise: what it
        // says it read is not believed past the buffer.
        const std::size_t got = std::min(
            callbacks_.read(callbacks_.context, destination + done, count - done), count - done);
        if (got == 0) break;
        done += got;
    }
    position_ += done;
    // A short read may have left the callbacks anywhere: the next read seeks first.
    if (done < count) positionKnown_ = false;
    return done;
}

}  // namespace qz::library
