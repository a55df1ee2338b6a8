#include "TileEntryTable.h"

#include <algorithm>
#include <cstring>

#include "core/platform/Memory.h"

namespace qz {

namespace {

// The first chunk holds the whole table of every ordinary file (5461 tiles); each further
// chunk doubles the table, so a large table costs a handful of reads.
constexpr std::size_t firstChunkBytes = 65536 / tileEntrySize * tileEntrySize;

}  // namespace

TileEntryTable::~TileEntryTable() {
    FreeWorkMemory(data_);
}

bool TileEntryTable::Grow(std::size_t capacity, WorkingMemoryBudget* budget) {
    auto* grown = static_cast<std::uint8_t*>(AllocateWorkMemory(capacity, budget));
    if (grown == nullptr) return false;
    if (bytesRead_ != 0) std::memcpy(grown, data_, bytesRead_);
    FreeWorkMemory(data_);
    data_ = grown;
    capacity_ = capacity;
    return true;
}

bool TileEntryTable::Read(ByteStream& file, std::uint64_t entryCount, WorkingMemoryBudget* budget) {
    if (entryCount > SIZE_MAX / tileEntrySize) return false;
    const auto tableBytes = static_cast<std::size_t>(entryCount * tileEntrySize);
    if (!Grow(std::min(tableBytes, firstChunkBytes), budget)) return false;
    for (;;) {
        const std::size_t got = file.Read(data_ + bytesRead_, capacity_ - bytesRead_);
        bytesRead_ += got;
        // The data ended before the chunk was full, or the whole table is in.
        if (bytesRead_ < capacity_ || capacity_ == tableBytes) return true;
        const std::size_t next = capacity_ <= tableBytes / 2 ? capacity_ * 2 : tableBytes;
        if (!Grow(next, budget)) return false;
    }
}

IngrTileEntry TileEntryTable::Entry(std::uint64_t index) const {
    return ParseTileEntry(data_ + static_cast<std::size_t>(index) * tileEntrySize);
}

}  // namespace qz
