// The stored bytes of one tile as a stream of their own: a window of a file's stream that
// begins at the tile's first byte and ends after its used bytes (or at the end of the file,
// when that comes first). A decoder reading a tile through it sees the end of its data where
// the tile ends, so a damaged tile can never read its neighbours' bytes as its own.
#ifndef QZ_TILES_TILE_DATA_STREAM_H
#define QZ_TILES_TILE_DATA_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/platform/ByteStream.h"

namespace qz {

class TileDataStream final : public ByteStream {
public:
    // A window of `length` bytes of `file` from `offset`, clipped to the file's size. The
    // file stream is moved there now; other windows may read it in turn between reads.
    TileDataStream(ByteStream& file, std::uint64_t offset, std::uint64_t length);
    // A window is one reader's view of one tile: no second stream over it is opened.
    std::unique_ptr<ByteStream> OpenAnother() const override { return nullptr; }

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override;
    bool SeekSource(std::uint64_t offset) override;
    std::uint64_t SizeOfSource() const override { return length_; }

private:
    // Small: a tile's decoder pulls bytes one at a time, and each worker thread holds one.
    std::uint8_t buffer_[4096];
    ByteStream& file_;
    std::uint64_t offset_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;  // of the file stream, counted from offset_
};

}  // namespace qz

#endif
