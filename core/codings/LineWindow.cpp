#include "core/codings/LineWindow.h"

#include <algorithm>
#include <cstring>

namespace qz {

bool LineWindow::Allocate(std::size_t mostReserved, WorkingMemoryBudget* budget) {
    // A piece of at least the stream's buffer size goes straight from the file into the
    // window, so the bytes are copied once.
    capacity_ = std::max(mostReserved, ByteStream::bufferSize) + ByteStream::bufferSize;
    if (!bytes_.Allocate(capacity_ + slackBytes, budget)) return false;
    // Cleared once, so that the bytes a fixed-size copy takes behind the data are defined.
    start_ = bytes_.Get();
    std::memset(start_, 0, capacity_ + slackBytes);
    next = end = start_;
    return true;
}

void LineWindow::UseBytes(std::uint8_t* bytes, std::size_t size) {
    start_ = bytes;
    capacity_ = size - slackBytes;
    std::memset(start_, 0, size);
    next = end = start_;
}

bool LineWindow::Refill(std::size_t count) {
    if (ended_) return false;
    std::uint8_t* const start = start_;
    const auto kept = static_cast<std::size_t>(end - next);
    std::memmove(start, next, kept);
    const std::size_t wanted = capacity_ - kept;
    const std::size_t got = file_.Read(start + kept, wanted);
    ended_ = got < wanted;
    next = start;
    end = start + kept + got;
    return kept + got >= count;
}

std::uint32_t BoundedLineDataWords(std::uint64_t soundMost) {
    return soundMost < mostLineDataWords ? static_cast<std::uint32_t>(soundMost)
                                         : mostLineDataWords;
}

DamageKind ReserveHeaderedLine(LineWindow& window, std::uint32_t lineIndex,
                               std::uint32_t leastDataWords, std::uint32_t mostDataWords,
                               std::size_t& dataBytes) {
    if (!window.Reserve(lineHeaderBytes)) return DamageKind::endOfData;
    const std::int32_t words = LineDataWords(window.next, lineIndex, leastDataWords, mostDataWords);
    if (words < 0) return DamageKind::badLineHeader;
    window.next += lineHeaderBytes;
    dataBytes = 2 * static_cast<std::size_t>(words);
    return window.Reserve(dataBytes) ? DamageKind::none : DamageKind::endOfData;
}

}  // namespace qz
