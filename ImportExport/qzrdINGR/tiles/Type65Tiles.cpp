// The tiled branch of the read. A type 65 file holds, behind its header, a tile directory
// (128 bytes at D0, the header length), one 12-byte entry per tile, row by row, and the
// tiles' data, which the entries locate relative to D0 and which may lie in any order. All
// tiles are T x T pixels, the last tile column and row cut by the image's edges, and all
// share one coding: Group 4 (tile data type 24, a 1-bit bitmap) or one byte per pixel
// (tile data type 2, an 8-bit bitmap).
//
// A tile whose stored size is below a threshold is blank: it is neither sought nor read and
// keeps the zero bytes of the new bitmap (white at 1 bit, palette entry 0 at 8 bits). The
// threshold is 67 bytes in a tile row that lies wholly inside the image, and an eighth of
// the image lines that the last tile row covers otherwise.
//
// Tiles are independent: each has its own seek and its own area of the bitmap. A large
// image is therefore placed by several threads, each reading through its own stream and
// taking the next tile in entry order from a shared counter; which thread places a tile
// changes nothing in the bitmap. At 1 bit, tiles of a size that is no multiple of 8 share
// bytes with their neighbours, which a line merges into; those are placed by one thread.
#include "Type65Tiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "PackedDib.h"
#include "g4/DecodeG4Tile.h"
#include "core/format/DataTypes.h"
#include "ingr/ModuleDataTypes.h"
#include "core/platform/WorkerThreads.h"
#include "tiles/BitmapRotation.h"
#include "tiles/CopyRawTile.h"
#include "tiles/TileEntryTable.h"

namespace qz {

namespace {

constexpr std::uint16_t tileDataTypeGroup4 = 24;
constexpr std::uint16_t tileDataTypeUncompressed = 2;
constexpr std::uint32_t fullTileRowBlankThreshold = 67;

// Threads pay only for images with many tiles to decode; below these a read stays on the
// calling thread (and small reads keep their exact sequence of steps).
constexpr std::uint64_t parallelMinimumPixels = 4 * 1000 * 1000;
constexpr std::uint64_t parallelMinimumStoredTiles = 16;

// Scan-line orientations that ask for a quarter turn.
constexpr std::uint8_t orientationTurnClockwise = 1;         // turned by 270
constexpr std::uint8_t orientationTurnCounterclockwise = 2;  // turned by 90

struct TileGrid {
    std::uint64_t tileSize;  // T
    std::uint64_t across;    // A
    std::uint64_t down;      // B
    std::uint64_t entries;   // A * B
};

// The grid, worked out in 64 bits so that no sum wraps: A = ceil(W / T), B = ceil(H / T).
TileGrid GridFor(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize) {
    TileGrid grid{};
    grid.tileSize = tileSize;
    grid.across = (std::uint64_t{width} + tileSize - 1) / tileSize;
    grid.down = (std::uint64_t{lines} + tileSize - 1) / tileSize;
    grid.entries = grid.across * grid.down;  // both below 2^32: no overflow
    return grid;
}

PackedDibShape ShapeFor(std::uint16_t tileDataTypeCode, std::uint16_t colorTableType) {
    if (tileDataTypeCode == tileDataTypeGroup4) return bilevelDibShape;
    const bool greyRamp = colorTableType == 0 || colorTableType == 1;
    return PackedDibShape{8, greyRamp ? DibPalette::greyRamp : DibPalette::allZero, 0};
}

struct TileWalk {
    std::uint16_t tileDataTypeCode;
    std::uint64_t directoryOffset;  // D0
    std::uint32_t width;            // W
    std::uint32_t lines;            // H
    TileGrid grid;
    PackedDibPixels pixels;
    WorkingMemoryBudget* workingMemory;
};

// Places the tile in tile row `row`, column `column`, the file standing at its data.
// False when the tile's working memory cannot be obtained.
bool PlaceTile(const TileWalk& walk, ByteStream& file, std::uint64_t row, std::uint64_t column,
               std::uint32_t usedBytes) {
    const std::uint64_t x0 = column * walk.grid.tileSize;
    const std::uint64_t y0 = row * walk.grid.tileSize;
    const auto tileWidth =
        static_cast<std::uint32_t>(std::min(walk.grid.tileSize, walk.width - x0));
    if (walk.tileDataTypeCode == tileDataTypeUncompressed) {
        const auto tileSize = static_cast<std::uint32_t>(walk.grid.tileSize);
        return CopyRawTile(file, static_cast<std::uint32_t>(column),
                           static_cast<std::uint32_t>(row), tileWidth, tileSize, tileSize,
                           usedBytes, walk.lines, walk.pixels.rows, walk.pixels.rowStride,
                           walk.workingMemory);
    }
    // Tiles exist only where the image is (x0 < W, y0 < H, both below 2^31); a tile size
    // beyond 31 bits leaves one tile, at the origin, for which the size is only a spacing.
    const auto spacing =
        static_cast<std::int32_t>(std::min<std::uint64_t>(walk.grid.tileSize, INT32_MAX));
    // Lines below the image are dropped unseen, so they are not decoded either: a damaged
    // tile size cannot keep the decoder going for billions of lines past the data.
    const auto linesInside =
        static_cast<std::uint32_t>(std::min(walk.grid.tileSize, walk.lines - y0));
    return DecodeG4Tile(
        file, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row),
        static_cast<std::int32_t>(tileWidth), static_cast<std::int32_t>(linesInside), spacing,
        static_cast<std::int32_t>(walk.width), static_cast<std::int32_t>(walk.lines),
        walk.pixels.rows, static_cast<std::int32_t>(walk.pixels.rowStride), walk.workingMemory);
}

std::uint32_t BlankThreshold(const TileWalk& walk, std::uint64_t row) {
    const std::uint64_t y0 = row * walk.grid.tileSize;
    return y0 + walk.grid.tileSize <= walk.lines
               ? fullTileRowBlankThreshold
               : static_cast<std::uint32_t>((walk.lines - y0) / 8);
}

// Where the data of tile `index` lies; false for a blank tile, which is not read.
bool StoredTilePosition(const TileWalk& walk, const TileEntryTable& table, std::uint64_t index,
                        std::uint64_t& position) {
    const IngrTileEntry entry = table.Entry(index);
    if (entry.usedBytes < BlankThreshold(walk, index / walk.grid.across)) return false;
    // A tile said to lie beyond 4 GiB of the file is no data of ours: it stays blank rather
    // than being read from some wrapped-around position.
    position = walk.directoryOffset + entry.tileOffset;
    return position <= UINT32_MAX;
}

// The tiles still to be placed and whether one failed: what the workers share.
struct TileQueue {
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
};

// Places tiles, each taken from the queue in entry order, until none is left or a tile
// failed. Entries the file did not hold are no tiles: those tiles stay blank, and so does
// a grid without columns, whose header's line count alone costs no time.
void PlaceQueuedTiles(const TileWalk& walk, const TileEntryTable& table, ByteStream& file,
                      TileQueue& queue) {
    const std::uint64_t supplied = table.SuppliedEntries();
    while (!queue.failed.load(std::memory_order_relaxed)) {
        const std::uint64_t index = queue.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= supplied) return;
        std::uint64_t position = 0;
        if (!StoredTilePosition(walk, table, index, position)) continue;
        const std::uint32_t usedBytes = table.Entry(index).usedBytes;
        // One read of about the tile's own size, rather than a whole buffer per tile.
        file.Seek(position, walk.tileDataTypeCode == tileDataTypeGroup4 ? G4TileReadAhead(usedBytes)
                                                                        : std::size_t{usedBytes});
        if (!PlaceTile(walk, file, index / walk.grid.across, index % walk.grid.across, usedBytes)) {
            queue.failed = true;
        }
    }
}

// How many threads should place the tiles: one unless the image is large, holds enough
// tiles to decode and no two tiles share a byte of the bitmap.
unsigned TileWorkers(const TileWalk& walk, const TileEntryTable& table) {
    if (std::uint64_t{walk.width} * walk.lines < parallelMinimumPixels) return 1;
    if (walk.tileDataTypeCode == tileDataTypeGroup4 && walk.grid.tileSize % 8 != 0) return 1;
    const unsigned wanted = WorkerThreadsWanted();
    if (wanted <= 1) return 1;
    std::uint64_t stored = 0;
    std::uint64_t position = 0;
    for (std::uint64_t index = 0; index < table.SuppliedEntries(); ++index) {
        if (StoredTilePosition(walk, table, index, position)) ++stored;
    }
    if (stored < parallelMinimumStoredTiles) return 1;
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, stored));
}

// Places every tile the table names, on as many threads as pay. False when a tile's working
// memory cannot be obtained (or a worker failed otherwise); all threads have ended then too.
bool PlaceTiles(const TileWalk& walk, const TileEntryTable& table, ByteStream& file) {
    TileQueue queue;
    unsigned workers = TileWorkers(walk, table);
    if (workers <= 1) {
        PlaceQueuedTiles(walk, table, file, queue);
        return !queue.failed;
    }
    // Worker 0 is the calling thread with the read's own stream; a stream that cannot be
    // opened means fewer workers.
    std::array<std::unique_ptr<ByteStream>, maxWorkerThreads> streams;
    for (unsigned i = 1; i < workers; ++i) {
        streams[i] = file.OpenAnother();
        if (streams[i] == nullptr) {
            workers = i;
            break;
        }
    }
    const bool ran = RunOnWorkerThreads(workers, [&](unsigned worker) {
        PlaceQueuedTiles(walk, table, worker == 0 ? file : *streams[worker], queue);
    });
    return ran && !queue.failed;
}

}  // namespace

ReadStatus ReadType65Tiles(ReadContext& context) {
    context.file.Read(context.headerBlock2, sizeof context.headerBlock2);  // short: zeros
    // D0, twice the words to follow plus 4, is the data offset for every header we accept.
    const auto directoryOffset = static_cast<std::uint64_t>(context.dataOffset);
    context.file.Seek(directoryOffset);
    context.file.Read(context.tileDirectory, sizeof context.tileDirectory);
    const IngrTileDirectory directory = ParseTileDirectory(context.tileDirectory);

    // Tiles of any other coding are not ours to read (the probe turns such files away too).
    if (!ModuleReadsTileType(directory.tileDataTypeCode)) return ReadStatus::unsupportedType;
    // A tile size of 0, also what a file cut short inside its directory gives, makes no grid.
    if (directory.tileSize == 0) return ReadStatus::badHeader;
    const TileGrid grid = GridFor(context.width, context.lines, directory.tileSize);
    // A grid whose entry table would not fit in 32 bits is refused; no real file has one.
    if (grid.entries > UINT32_MAX / tileEntrySize) return ReadStatus::badHeader;

    PackedDibPixels pixels{};
    const ReadStatus created = CreateImageBitmap(
        context.width, context.lines,
        ShapeFor(directory.tileDataTypeCode, ColorTableType(context.headerBlock2)), context.bitmap,
        pixels);
    if (created != ReadStatus::ok) return created;

    {
        context.LimitWorkingMemory(pixels.imageBytes);
        TileEntryTable table;  // read from D0 + 128, where the directory read left the file
        if (!table.Read(context.file, grid.entries, &context.workingMemory)) {
            return ReadStatus::outOfMemory;
        }
        const TileWalk walk{
            directory.tileDataTypeCode, directoryOffset, context.width, context.lines, grid, pixels,
            &context.workingMemory};
        // A tile that cannot be placed would leave a hole in an image reported as read.
        if (!PlaceTiles(walk, table, context.file)) return ReadStatus::outOfMemory;
    }
    context.bitmap.Unlock();

    const std::uint8_t orientation = context.header.scanlineOrientation;
    if (orientation == orientationTurnClockwise || orientation == orientationTurnCounterclockwise) {
        const HGLOBAL turned = RotatePackedDib(context.bitmap.Get(),
                                               orientation == orientationTurnClockwise ? 270 : 90,
                                               context.bitmap.Blocks());
        // The rotation accepts every bitmap this branch builds, so no turned copy means its
        // memory could not be obtained (or its size would not fit in 32 bits); handing back
        // the bitmap unturned would report a wrong picture as read.
        if (turned == nullptr) return ReadStatus::outOfMemory;
        context.bitmap.Reset(turned);
    }
    return ReadStatus::ok;
}

}  // namespace qz
