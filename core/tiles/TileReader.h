// Reading a tiled (type 65) file a tile, or a row of tiles, at a time, for tiles of any data
// type a line decoder reads. Behind the header lies the tile directory: a 128-byte fixed
// part, then one 12-byte entry per tile, row by row (u32 offset of the tile's data from the
// start of the directory, u32 bytes allocated, u32 bytes used). Every tile is T x T pixels
// except in the last tile column and row, which the image's edges clip; a tile is coded at
// its clipped width and height, its lines one after another, top line first.
//
// Delivered lines have the layout of LineDecoder.h. A tile that stores nothing (an entry
// with offset 0 or no used bytes, or as SetRules says) shows the fill (white unless SetFill
// says otherwise), so does a tile whose entry or data lies outside the file (reported as a
// bad tile); a tile whose data breaks off reads as far as it goes and shows the fill below.
//
// Memory: the entries of the tile rows being read (never more than the file holds, nor more
// than RowsAtOnce() rows) and, per worker thread, a stream of the file, one tile line and a
// tile's decoder. The entries are read when a row is asked for, so a header that claims more
// tiles than its file can hold costs no memory for them. The worker threads and their streams
// are started with the first read that pays for them and kept until the reader is destroyed.
#ifndef QZ_TILES_TILE_READER_H
#define QZ_TILES_TILE_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/codings/LineDecoder.h"
#include "core/format/RasterInfo.h"
#include "core/format/ReadStatus.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "core/platform/WorkerPool.h"

namespace qz {

// Where a reader that places the tiles into a bitmap of its own (the filter module) treats
// them otherwise than the defaults, which are those of the reader library. Set before the
// reads.
struct TileRules {
    // Blank tiles. Without a threshold, a tile stores nothing when its entry's offset or used
    // bytes are 0. With one, a tile is blank when its used bytes fall below the threshold in
    // a tile row wholly inside the image, or below an eighth of the image lines that the last
    // tile row covers, whatever its offset (an offset of 0 then reads the directory's bytes
    // as the tile's); a tile said to lie beyond 4 GiB is blank too.
    std::optional<std::uint32_t> blankBelowBytes;
    // Coded tiles are read on past their used bytes, into whatever follows in the file, until
    // their own end-of-block pattern or their line count ends the decode (in the reads of
    // tiles and tile rows; the line-at-a-time rows of StartRowLines keep every tile to its
    // used bytes, their decoders sharing one stream).
    bool readPastUsedBytes = false;
    // A tile of plain samples cut short places what it holds, also of the line cut short,
    // and leaves the rest of its lines as the destination held them.
    bool keepCutLines = false;
    // A tile of plain samples is read with one read of its bytes into a working buffer of
    // that size (a failure to obtain it fails the read) and then placed a line at a time,
    // rather than read line by line through the stream's buffer.
    bool plainTileInOneRead = false;
    // The destination shows the fill already, and holds 0 in the bits after the last pixel
    // of a bilevel line: tiles that store nothing (or lie outside the file) are not written
    // at all, so that a bitmap of blank tiles costs no pass over its memory.
    bool destinationFilled = false;
    // A job of tiles goes on threads only when it covers at least this many pixels in at
    // least this many stored tiles.
    std::uint64_t parallelMinimumPixels = 1u << 20;
    std::uint64_t parallelMinimumStoredTiles = 2;
    // Bilevel tiles of a size that is no multiple of 8 share bytes with their neighbours:
    // true decodes their rows on threads in two rounds, false on the calling thread alone.
    bool sharedBytesOnThreads = true;
};

// What one read of a tile or a row of tiles found (each read reports afresh).
struct TileDamage {
    Damage first;                    // in the leftmost damaged tile; `line` is an image line
    std::uint32_t damagedTiles = 0;  // tiles that did not come whole from the file's bytes
    std::uint32_t wholeLines = 0;    // lines, from the top of the read, whole in every tile
};

class TileReader {
public:
    TileReader() = default;
    TileReader(const TileReader&) = delete;
    TileReader& operator=(const TileReader&) = delete;

    // Takes the grid from `info` (a tiled file's header: data offset, tile type and size,
    // width, height, line headers). `file` and `budget` (may be null) outlive the reader;
    // the file is read by the reader's calls alone while they run. Refused: a tile size of
    // 0 (badHeader, "tileSize") and a tile type no line decoder reads (unsupportedType).
    HeaderRefusal Open(ByteStream& file, const RasterInfo& info,
                       WorkingMemoryBudget* budget = nullptr);
    // The sample value that what no tile holds shows (blank tiles, lines cut short, tiles
    // outside the file), as LineFill says; by default white. Set before the reads.
    void SetFill(LineFill fill) { fill_ = fill; }
    void SetRules(const TileRules& rules) { rules_ = rules; }

    std::uint32_t TileSize() const { return tileSize_; }
    std::uint32_t TilesAcross() const { return across_; }
    std::uint32_t TilesDown() const { return down_; }
    // Pixels across the tiles of `column` and lines down those of `row`, clipped.
    std::uint32_t TileWidth(std::uint32_t column) const;
    std::uint32_t TileHeight(std::uint32_t row) const;
    // Bytes of one line of a tile in `column`, and of one image line.
    std::size_t TileLineBytes(std::uint32_t column) const;
    std::size_t ImageLineBytes() const { return imageLineBytes_; }

    // Decodes the tile at (`column`, `row`) of the grid into TileHeight(row) lines of
    // `destination`, `stride` bytes apart (at least TileLineBytes(column)). ok also for a
    // damaged tile (see `damage`); invalidArgument for a tile outside the grid, a null
    // destination or a short stride; outOfMemory when a decoder's memory is short.
    ReadStatus ReadTile(std::uint32_t column, std::uint32_t row, std::uint8_t* destination,
                        std::size_t stride, TileDamage& damage);

    // Decodes tile row `row` into TileHeight(row) whole image lines of `band`, `stride` bytes
    // apart (at least ImageLineBytes()). Results as ReadTile's. A wide row is decoded on
    // several threads, each through its own stream of the file; the lines do not depend on
    // how many.
    ReadStatus ReadTileRow(std::uint32_t row, std::uint8_t* band, std::size_t stride,
                           TileDamage& damage);

    // Lines of a tile row that go elsewhere than the row's own lines: lines [from, to) of the
    // row (counted from its top) to `lines`, `stride` bytes apart.
    struct RowWindow {
        std::uint8_t* lines = nullptr;
        std::size_t stride = 0;
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };
    // As ReadTileRow, but the lines of `window` (not empty, within the row) are decoded
    // into its lines instead of the band's, which keep what they held.
    ReadStatus ReadTileRowAround(std::uint32_t row, std::uint8_t* band, std::size_t stride,
                                 const RowWindow& window, TileDamage& damage);

    // The tiles of row `row` that store bytes inside the file (their entries read as far as
    // the file holds them); outOfMemory when the entries' buffer cannot be obtained.
    ReadStatus CountStoredTiles(std::uint32_t row, std::uint32_t& stored);

    // Tile row `row` one image line at a time, without a band: StartRowLines opens a decoder
    // for each tile of the row that stores bytes (the others need none), and every
    // NextRowLine writes the row's next line into `line` (ImageLineBytes()), pulling one line
    // from each decoder. The memory follows the stored tiles, not the row's height, so a
    // header that claims tall tiles over a short file costs no band of them. `whole` tells
    // whether the line came whole from every tile; damage found on the way is added to
    // `damage` (first damage and damaged tiles). At most TileHeight(row) lines.
    ReadStatus StartRowLines(std::uint32_t row);
    ReadStatus NextRowLine(std::uint8_t* line, bool& whole, TileDamage& damage);
    // Bytes the decoders of `storedTiles` tiles are taken to hold, for choosing between
    // a band and StartRowLines.
    std::uint64_t RowLinesCost(std::uint32_t storedTiles) const;

    // Decodes every tile of the image into a bitmap of whole image lines, image line 0 at
    // `topLine` and line y at topLine + y * stride (negative for a bottom-up bitmap; each
    // line at least ImageLineBytes()), as many tile rows at a time as RowsAtOnce() allows.
    // Tile rows beyond the entries the file holds are left as the bitmap held them, which
    // is expected to show the fill already. ok, or outOfMemory when a decoder's memory is
    // short.
    ReadStatus PlaceTiles(std::uint8_t* topLine, std::ptrdiff_t stride);
    // Entries of the tile table that lie wholly inside the file.
    std::uint64_t EntriesInFile() const;

    ~TileReader();
    // The most tile rows one ReadTileRows call takes: at least 1, at most maxRowsAtOnce.
    static constexpr std::uint32_t maxRowsAtOnce = 64;
    std::uint32_t RowsAtOnce() const;
    // Decodes tile rows `firstRow` to firstRow + rowCount - 1 (rowCount at most RowsAtOnce())
    // into their whole image lines, line firstRow * TileSize() at `lines` and the others
    // `stride` bytes apart, all tiles of the rows shared out among the threads at once.
    // damage[i] tells what row firstRow + i found. Results as ReadTileRow's.
    ReadStatus ReadTileRows(std::uint32_t firstRow, std::uint32_t rowCount, std::uint8_t* lines,
                            std::size_t stride, TileDamage* damage);

private:
    struct Entry;
    struct RowLines;
    struct Placement;
    struct TileOutcome;
    struct RowsJob;

    // What a tile's decoder is given for a tile of `width` x `lines` pixels.
    LineShape TileShape(std::uint32_t width, std::uint32_t lines) const;
    // The entry of a tile in tile row `row`.
    Entry ClassifyEntry(std::uint32_t tileOffset, std::uint32_t usedBytes, bool supplied,
                        std::uint32_t row) const;
    // Entry `index` of records of which the file held the first `supplied`, the first of
    // them in tile row `firstRow`.
    Entry RecordEntry(const std::uint8_t* records, std::uint64_t supplied, std::uint64_t index,
                      std::uint32_t firstRow) const;
    TileOutcome DecodeTile(ByteStream& file, const Entry& entry, std::uint32_t column,
                           std::uint32_t row, const Placement& placement,
                           std::uint8_t* lineBuffer) const;
    // A tile of plain samples, lines back to back, read from the file straight into its
    // place, as DecodeTile would decode it.
    TileOutcome CopyPlainTile(ByteStream& file, const Entry& entry, std::uint32_t column,
                              std::uint32_t row, const Placement& placement) const;
    // The same, the tile's `available` bytes (from where the file stands) read at once into
    // a working buffer first (TileRules::plainTileInOneRead).
    TileOutcome CopyPlainTileAtOnce(ByteStream& file, std::uint64_t available,
                                    std::uint32_t column, std::uint32_t row,
                                    const Placement& placement) const;
    // Filled lines `from` to `lines` - 1 of a tile `width` pixels wide.
    void FillEmpty(const Placement& placement, std::uint32_t width, std::uint32_t from,
                   std::uint32_t lines) const;
    Placement RowPlacement(std::uint8_t* band, std::ptrdiff_t stride, std::uint32_t column) const;
    Placement JobPlacement(const RowsJob& job, std::uint32_t rowInJob, std::uint8_t* rowLines,
                           std::uint32_t column) const;
    ReadStatus ReadRows(std::uint32_t firstRow, std::uint32_t rowCount, std::uint8_t* lines,
                        std::ptrdiff_t stride, TileDamage* damage, const RowWindow& window);
    unsigned JobWorkers(std::uint64_t pixels, std::uint64_t storedTiles) const;
    // Starts up to `workers` workers with their streams; how many can run.
    unsigned PrepareWorkers(unsigned workers);
    void DecodeJobTiles(RowsJob& job, unsigned worker) const;
    void RunRowsJob(RowsJob& job, unsigned workers);

    ByteStream* file_ = nullptr;
    WorkingMemoryBudget* budget_ = nullptr;
    std::uint64_t directoryOffset_ = 0;
    std::uint16_t tileType_ = 0;
    std::uint16_t jpegQuality_ = 0;  // JPEG tiles
    bool lineHeaders_ = false;
    bool bilevel_ = false;
    bool plainTiles_ = false;  // tiles of plain samples in the machine's order, no line headers
    LineFill fill_;            // see SetFill
    TileRules rules_;          // see SetRules
    std::uint32_t pixelBytes_ = 0;  // bytes per pixel, all bands; 0 for bilevel
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t tileSize_ = 0;
    std::uint32_t across_ = 0;
    std::uint32_t down_ = 0;
    std::size_t imageLineBytes_ = 0;
    RowLines* rowLines_ = nullptr;  // of StartRowLines, in working memory
    // The streams of workers 1 and on (worker 0 reads file_), then the threads, which end
    // before the streams are closed.
    std::array<std::unique_ptr<ByteStream>, maxWorkerThreads> streams_;
    WorkerPool pool_;
};

}  // namespace qz

#endif
