#include "core/tiles/TileDataStream.h"

#include <algorithm>

namespace qz {

namespace {

std::uint64_t ClippedLength(const ByteStream& file, std::uint64_t offset, std::uint64_t length) {
    const std::uint64_t size = file.Size();
    if (offset >= size) return 0;
    return std::min(length, size - offset);
}

}  // namespace

TileDataStream::TileDataStream(ByteStream& file, std::uint64_t offset, std::uint64_t length)
    : ByteStream(buffer_, sizeof buffer_),
      file_(file),
      offset_(offset),
      length_(ClippedLength(file, offset, length)) {
    // One read of about the tile's size brings in the whole of a small tile.
    file_.Seek(offset_, static_cast<std::size_t>(std::min<std::uint64_t>(length_, SIZE_MAX)));
}

std::size_t TileDataStream::ReadFromSource(std::uint8_t* destination, std::size_t count) {
    if (position_ >= length_) return 0;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - position_));
    // Streams of several tiles may take turns on one file stream: each reads from its own
    // place (a seek inside the file stream's buffer costs nothing).
    file_.Seek(offset_ + position_, take);
    const std::size_t got = file_.Read(destination, take);
    position_ += got;
    return got;
}

bool TileDataStream::SeekSource(std::uint64_t offset) {
    position_ = std::min(offset, length_);
    file_.Seek(offset_ + position_);
    return offset <= length_;
}

}  // namespace qz
