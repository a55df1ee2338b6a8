#include "LineWindow.h"

#include <algorithm>
#include <cstring>

namespace qz {

bool LineWindow::Allocate(std::size_t mostReserved, WorkingMemoryBudget* budget) {
    // A piece of at least the stream's buffer size goes straight from the file into the
    // window, so the bytes are copied once.
    capacity_ = std::max(mostReserved, ByteStream::bufferSize) + ByteStream::bufferSize;
    if (!bytes_.Allocate(capacity_ + slackBytes, budget)) return false;
    // Cleared once, so that the bytes a fixed-size copy takes behind the data are defined.
    std::memset(bytes_.Get(), 0, capacity_ + slackBytes);
    next = end = bytes_.Get();
    return true;
}

bool LineWindow::Refill(std::size_t count) {
    if (ended_) return false;
    std::uint8_t* const start = bytes_.Get();
    const auto kept = static_cast<std::size_t>(end - next);
    std::memmove(start, next, kept);
    const std::size_t wanted = capacity_ - kept;
    const std::size_t got = file_.Read(start + kept, wanted);
    ended_ = got < wanted;
    next = start;
    end = start + kept + got;
    return kept + got >= count;
}

}  // namespace qz
