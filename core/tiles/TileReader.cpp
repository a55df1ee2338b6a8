// Tiles are independent: each entry locates its own data, and each tile is decoded by a
// decoder of its own reading a window of the file that ends with the tile's used bytes.
// Rows of tiles are therefore decoded on several threads when they hold enough pixels to
// pay, each thread with its own stream of the file, taking the next tile from a shared
// counter. The threads and streams are the reader's, kept from one call to the next: a row
// of tiles may decode in less time than starting threads afresh takes. Bilevel tiles whose
// size is no multiple of 8 share bytes of an image line with their neighbours: those rows
// are decoded in two rounds, even columns and then odd ones, so that no two threads ever
// write one byte (tiles below 8 pixels stay on one thread).
#include "core/tiles/TileReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/util/ByteOrder.h"
#include "core/format/DataTypes.h"
#include "core/format/IngrTileDirectory.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/codings/g4/CCITTG4Dec.h"
#include "core/codings/jpeg/JpegTileLines.h"
#include "core/platform/WorkerThreads.h"
#include "core/util/PackedBits.h"
#include "core/tiles/TileDataStream.h"

namespace qz {

namespace {

// One call of several tile rows reads at most this many entries (more only when one row
// holds more).
constexpr std::uint64_t maxEntriesAtOnce = 1u << 16;

enum class EntryKind : std::uint8_t { stored, blank, outside };

}  // namespace

struct TileReader::Entry {
    EntryKind kind = EntryKind::blank;
    std::uint64_t position = 0;  // of the tile's data in the file
    std::uint32_t usedBytes = 0;
};

// Where the lines of one tile go: line r at firstLine + r * stride, except the lines of the
// window [windowFrom, windowTo), which go to window + (r - windowFrom) * windowStride. Bilevel
// tiles that do not own every byte they touch go through a line buffer and are merged in at
// firstPixel. Other bilevel tiles go through it too (buffered) and are copied in whole: a
// decoder painting a line in place reads back what it has just stored into rows that are not
// in the cache, and on threads would write the cache lines that the threads decoding its
// neighbours write as well, many times over.
struct TileReader::Placement {
    std::uint8_t* firstLine = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint64_t firstPixel = 0;
    bool merged = false;
    bool buffered = false;
    std::uint8_t* window = nullptr;
    std::size_t windowStride = 0;
    std::uint32_t windowFrom = 0;
    std::uint32_t windowTo = 0;

    std::uint8_t* Line(std::uint32_t r) const {
        if (r >= windowFrom && r < windowTo) return window + (r - windowFrom) * windowStride;
        return firstLine + static_cast<std::ptrdiff_t>(r) * stride;
    }
};

struct TileReader::TileOutcome {
    ReadStatus status = ReadStatus::ok;
    Damage damage;  // kind none when the tile came whole
    std::uint32_t wholeLines = 0;
};

// Rows of tiles being decoded, shared by the workers, which take the tiles in entry order
// (row by row) from a shared counter.
struct TileReader::RowsJob {
    std::uint32_t firstRow = 0;
    std::uint32_t rows = 0;
    std::uint8_t* lines = nullptr;  // image line firstRow * T
    std::ptrdiff_t stride = 0;      // negative for bottom-up lines
    const std::uint8_t* records = nullptr;  // the entries of the rows the file supplied
    std::uint64_t supplied = 0;
    std::uint32_t firstColumn = 0;  // columns firstColumn, firstColumn + step, ...
    std::uint32_t step = 1;
    bool buffered = false;  // bilevel lines go through the workers' line buffers
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::array<std::uint8_t*, maxWorkerThreads> lineBuffers{};
    // What the tiles found, per row; tiles that come whole change nothing, so the lock is
    // taken only for damaged ones.
    std::mutex noting;
    ReadStatus status = ReadStatus::ok;
    TileDamage* found = nullptr;  // `rows` of them
    std::array<std::uint32_t, maxRowsAtOnce> firstDamagedColumn{};
    RowWindow window;  // of the job's first row
};
HeaderRefusal TileReader::Open(ByteStream& file, const RasterInfo& info,
                               WorkingMemoryBudget* budget) {
    const DataTypeTraits* traits = FindDataType(info.tileDataTypeCode);
    if (traits == nullptr || !traits->decoded || traits->tiled) {
        return HeaderRefusal{ReadStatus::unsupportedType, nullptr, info.tileDataTypeCode};
    }
    // A tile size of 0 makes no grid. A size far beyond the image is harmless: the edges
    // clip every tile, so no tile is ever decoded larger than the image.
    if (info.tileSize == 0) return HeaderRefusal{ReadStatus::badHeader, "tileSize", 0};
    const std::size_t lineBytes =
        LineBytes(LineShape{info.tileDataTypeCode, info.header.pixelsPerLine, 1, false});
    if (lineBytes == 0 && info.header.pixelsPerLine != 0) {
        return HeaderRefusal{ReadStatus::overLimit, "pixelsPerLine", 0};
    }
    file_ = &file;
    budget_ = budget;
    directoryOffset_ = info.dataOffset;
    tileType_ = info.tileDataTypeCode;
    jpegQuality_ = info.jpegQuality;
    lineHeaders_ = info.lineHeaders;
    bilevel_ = traits->bitsPerSample == 1;
    plainTiles_ = StoresPlainSamples(tileType_) && !lineHeaders_ && !bilevel_ &&
                  (BytesPerSample(*traits) == 1 || std::endian::native == std::endian::little);
    pixelBytes_ = bilevel_ ? 0 : BytesPerSample(*traits) * traits->bands;
    width_ = info.header.pixelsPerLine;
    height_ = info.header.numberOfLines;
    tileSize_ = info.tileSize;
    // Below 2^32 tiles either way, as width and height are.
    across_ = static_cast<std::uint32_t>((std::uint64_t{width_} + tileSize_ - 1) / tileSize_);
    down_ = static_cast<std::uint32_t>((std::uint64_t{height_} + tileSize_ - 1) / tileSize_);
    imageLineBytes_ = lineBytes;
    return HeaderRefusal{};
}

std::uint32_t TileReader::TileWidth(std::uint32_t column) const {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(tileSize_, width_ - std::uint64_t{column} * tileSize_));
}

std::uint32_t TileReader::TileHeight(std::uint32_t row) const {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(tileSize_, height_ - std::uint64_t{row} * tileSize_));
}

LineShape TileReader::TileShape(std::uint32_t width, std::uint32_t lines) const {
    LineShape shape{tileType_, width, lines, lineHeaders_};
    if (IsJpegTileType(tileType_)) {
        shape.codedSize = tileSize_;
        shape.jpegQuality = jpegQuality_;
    }
    return shape;
}

std::size_t TileReader::TileLineBytes(std::uint32_t column) const {
    return bilevel_ ? (std::size_t{TileWidth(column)} + 7) / 8
                    : std::size_t{TileWidth(column)} * pixelBytes_;
}

TileReader::Entry TileReader::ClassifyEntry(std::uint32_t tileOffset, std::uint32_t usedBytes,
                                            bool supplied, std::uint32_t row) const {
    Entry entry;
    if (!supplied) {
        entry.kind = EntryKind::outside;  // the file ends inside the entry table
        return entry;
    }
    if (rules_.blankBelowBytes) {
        const std::uint64_t y0 = std::uint64_t{row} * tileSize_;
        const std::uint64_t threshold = y0 + tileSize_ <= height_ ? *rules_.blankBelowBytes
                                                                  : (height_ - y0) / 8;
        if (usedBytes < threshold) return entry;
        entry.position = directoryOffset_ + tileOffset;
        // A tile said to lie beyond 4 GiB is no data of ours, rather than data at some
        // wrapped-around position.
        if (entry.position > UINT32_MAX) return entry;
        entry.usedBytes = usedBytes;
        entry.kind = entry.position < file_->Size() ? EntryKind::stored : EntryKind::outside;
        return entry;
    }
    // Offset 0 would be the directory itself, never a tile's data: like no used bytes, it
    // marks a tile that stores nothing. Any other tile is decoded, however few its bytes
    // (the module's bitmap read leaves tiles below a size threshold blank instead): a short
    // tile that is not all white reads as what it holds.
    if (tileOffset == 0 || usedBytes == 0) return entry;
    entry.position = directoryOffset_ + tileOffset;  // both below 2^33: no overflow
    entry.usedBytes = usedBytes;
    entry.kind = entry.position < file_->Size() ? EntryKind::stored : EntryKind::outside;
    return entry;
}

void TileReader::FillEmpty(const Placement& placement, std::uint32_t width, std::uint32_t from,
                           std::uint32_t lines) const {
    const std::size_t bytes =
        bilevel_ ? (std::size_t{width} + 7) / 8 : std::size_t{width} * pixelBytes_;
    const LineShape shape{tileType_, width, 1, false};
    const bool on = bilevel_ && (fill_.value_or(0) & 1u) != 0;
    for (std::uint32_t r = from; r < lines; ++r) {
        std::uint8_t* line = placement.Line(r);
        if (placement.merged) {
            (on ? SetBits : ClearBits)(line, placement.firstPixel, width);
        } else {
            FillLine(line, bytes, shape, fill_);
        }
    }
}

TileReader::TileOutcome TileReader::DecodeTile(ByteStream& file, const Entry& entry,
                                               std::uint32_t column, std::uint32_t row,
                                               const Placement& placement,
                                               std::uint8_t* lineBuffer) const {
    const std::uint32_t width = TileWidth(column);
    const std::uint32_t lines = TileHeight(row);
    const std::uint32_t y0 = row * tileSize_;  // inside the image: below 2^32
    TileOutcome outcome;
    if (entry.kind != EntryKind::stored) {
        if (!rules_.destinationFilled) FillEmpty(placement, width, 0, lines);
        if (entry.kind == EntryKind::outside) outcome.damage = Damage{DamageKind::badTile, y0};
        outcome.wholeLines = entry.kind == EntryKind::blank ? lines : 0;
        return outcome;
    }
    if (plainTiles_ && !placement.merged) return CopyPlainTile(file, entry, column, row, placement);
    // A decoder that reads on past the tile's used bytes reads the file's stream itself,
    // which is first asked for the tile's bytes in the decoder's own input fills.
    std::optional<TileDataStream> window;
    if (rules_.readPastUsedBytes) {
        constexpr std::uint64_t fill = CCITTG4Dec::inputBufferSize;
        file.Seek(entry.position,
                  static_cast<std::size_t>((std::uint64_t{entry.usedBytes} + fill - 1) / fill * fill));
    } else {
        window.emplace(file, entry.position, entry.usedBytes);
    }
    ByteStream& data = window ? static_cast<ByteStream&>(*window) : file;
    // The decoder is told the tile's height, and asked for no more lines than that.
    const std::unique_ptr<LineDecoder> decoder =
        MakeLineDecoder(TileShape(width, lines), data, budget_, fill_);
    if (decoder == nullptr) {
        outcome.status = ReadStatus::unsupportedType;
        return outcome;
    }
    if (!decoder->Ready()) {
        outcome.status = ReadStatus::outOfMemory;
        return outcome;
    }
    outcome.wholeLines = lines;
    const bool viaBuffer = placement.merged || placement.buffered;
    const std::size_t lineBytes = TileLineBytes(column);
    for (std::uint32_t r = 0; r < lines; ++r) {
        std::uint8_t* line = placement.Line(r);
        const bool whole = decoder->DecodeLine(viaBuffer ? lineBuffer : line);
        if (placement.merged) {
            CopyBits(lineBuffer, width, line, placement.firstPixel);
        } else if (placement.buffered) {
            std::memcpy(line, lineBuffer, lineBytes);
        }
        if (!whole && outcome.damage.kind == DamageKind::none) {
            const DamageKind kind = decoder->DamageFound().kind;
            outcome.damage =
                Damage{kind == DamageKind::none ? DamageKind::endOfData : kind, y0 + r};
            outcome.wholeLines = r;
        }
    }
    return outcome;
}

TileReader::TileOutcome TileReader::CopyPlainTile(ByteStream& file, const Entry& entry,
                                                  std::uint32_t column, std::uint32_t row,
                                                  const Placement& placement) const {
    const std::uint32_t lines = TileHeight(row);
    const std::size_t lineBytes = TileLineBytes(column);
    // The tile's bytes end with its used bytes or with the file, whichever comes first; no
    // more than its lines are read, whatever its entry claims.
    const std::uint64_t inFile =
        std::min<std::uint64_t>(entry.usedBytes, file.Size() - entry.position);
    const std::uint64_t available =
        std::min<std::uint64_t>(inFile, std::uint64_t{lines} * lineBytes);
    file.Seek(entry.position, static_cast<std::size_t>(available));
    TileOutcome outcome;
    outcome.wholeLines = lines;
    if (rules_.plainTileInOneRead) return CopyPlainTileAtOnce(file, available, column, row, placement);
    std::uint64_t left = available;
    for (std::uint32_t r = 0; r < lines; ++r) {
        std::uint8_t* line = placement.Line(r);
        if (left >= lineBytes && file.Read(line, lineBytes) == lineBytes) {
            left -= lineBytes;
            continue;
        }
        // A line cut short shows the fill, and so does every line below it; or, kept, the
        // line holds what the file does and every line keeps what it held.
        if (rules_.keepCutLines) {
            file.Read(line, static_cast<std::size_t>(std::min<std::uint64_t>(left, lineBytes)));
        } else {
            FillEmpty(placement, TileWidth(column), r, lines);
        }
        outcome.damage = Damage{DamageKind::endOfData, row * tileSize_ + r};
        outcome.wholeLines = r;
        break;
    }
    return outcome;
}

TileReader::TileOutcome TileReader::CopyPlainTileAtOnce(ByteStream& file, std::uint64_t available,
                                                        std::uint32_t column, std::uint32_t row,
                                                        const Placement& placement) const {
    const std::uint32_t lines = TileHeight(row);
    const std::size_t lineBytes = TileLineBytes(column);
    TileOutcome outcome;
    outcome.wholeLines = lines;
    WorkBuffer<std::uint8_t> bytes;
    if (!bytes.Allocate(static_cast<std::size_t>(available), budget_)) {
        outcome.status = ReadStatus::outOfMemory;
        return outcome;
    }
    const std::size_t got = file.Read(bytes.Get(), static_cast<std::size_t>(available));
    std::size_t start = 0;
    std::uint32_t r = 0;
    for (; r < lines && got - start >= lineBytes; ++r, start += lineBytes) {
        std::memcpy(placement.Line(r), bytes.Get() + start, lineBytes);
    }
    if (r == lines) return outcome;
    // As CopyPlainTile does with a tile cut short.
    if (!rules_.keepCutLines) {
        FillEmpty(placement, TileWidth(column), r, lines);
    } else if (got > start) {
        std::memcpy(placement.Line(r), bytes.Get() + start, got - start);
    }
    outcome.damage = Damage{DamageKind::endOfData, row * tileSize_ + r};
    outcome.wholeLines = r;
    return outcome;
}

ReadStatus TileReader::ReadTile(std::uint32_t column, std::uint32_t row, std::uint8_t* destination,
                                std::size_t stride, TileDamage& damage) {
    damage = TileDamage{};
    if (file_ == nullptr || column >= across_ || row >= down_ || destination == nullptr ||
        stride < TileLineBytes(column) || stride > PTRDIFF_MAX) {
        return ReadStatus::invalidArgument;
    }
    // One entry: its place is inside the file or the tile is a bad one.
    const std::uint64_t index = std::uint64_t{row} * across_ + column;
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    std::uint8_t record[tileEntrySize] = {};
    bool supplied = false;
    if (tableStart <= size && index < (size - tableStart) / tileEntrySize) {
        file_->Seek(tableStart + index * tileEntrySize, tileEntrySize);
        supplied = file_->Read(record, sizeof record) == sizeof record;
    }
    const IngrTileEntry parsed = ParseTileEntry(record);
    const Entry entry = ClassifyEntry(parsed.tileOffset, parsed.usedBytes, supplied, row);
    const TileOutcome outcome =
        DecodeTile(*file_, entry, column, row,
                   Placement{destination, static_cast<std::ptrdiff_t>(stride), 0, false}, nullptr);
    if (outcome.status != ReadStatus::ok) return outcome.status;
    damage.first = outcome.damage;
    damage.damagedTiles = outcome.damage.kind == DamageKind::none ? 0 : 1;
    damage.wholeLines = outcome.wholeLines;
    return ReadStatus::ok;
}

TileReader::Entry TileReader::RecordEntry(const std::uint8_t* records, std::uint64_t supplied,
                                          std::uint64_t index, std::uint32_t firstRow) const {
    const auto row = static_cast<std::uint32_t>(firstRow + index / std::max<std::uint32_t>(across_, 1));
    if (index >= supplied) return ClassifyEntry(0, 0, false, row);
    const IngrTileEntry parsed = ParseTileEntry(records + index * tileEntrySize);
    return ClassifyEntry(parsed.tileOffset, parsed.usedBytes, true, row);
}

TileReader::Placement TileReader::RowPlacement(std::uint8_t* band, std::ptrdiff_t stride,
                                               std::uint32_t column) const {
    const std::uint64_t x0 = std::uint64_t{column} * tileSize_;
    if (!bilevel_) return Placement{band + x0 * pixelBytes_, stride, 0, false};
    // A tile owns whole bytes when it starts on one and ends on one or at the line's end.
    const bool ownsBytes = x0 % 8 == 0 && (TileWidth(column) % 8 == 0 || column + 1 == across_);
    if (ownsBytes) return Placement{band + x0 / 8, stride, 0, false};
    return Placement{band, stride, x0, true};
}

TileReader::Placement TileReader::JobPlacement(const RowsJob& job, std::uint32_t rowInJob,
                                               std::uint8_t* rowLines, std::uint32_t column) const {
    Placement placement = RowPlacement(rowLines, job.stride, column);
    placement.buffered = job.buffered && !placement.merged;
    const RowWindow& window = job.window;
    if (rowInJob == 0 && window.from < window.to) {
        // The same place within a line as in the row's own lines.
        placement.window = window.lines + (placement.firstLine - rowLines);
        placement.windowStride = window.stride;
        placement.windowFrom = window.from;
        placement.windowTo = window.to;
    }
    return placement;
}

unsigned TileReader::JobWorkers(std::uint64_t pixels, std::uint64_t storedTiles) const {
    if (storedTiles < rules_.parallelMinimumStoredTiles) return 1;
    if (pixels < rules_.parallelMinimumPixels) return 1;
    // Tiles narrower than a byte may share one byte among three or more of them.
    if (bilevel_ && tileSize_ < 8) return 1;
    if (bilevel_ && tileSize_ % 8 != 0 && !rules_.sharedBytesOnThreads) return 1;
    return static_cast<unsigned>(std::min<std::uint64_t>(WorkerThreadsWanted(), storedTiles));
}

unsigned TileReader::PrepareWorkers(unsigned workers) {
    if (workers <= 1) return 1;
    workers = pool_.Prepare(workers);
    for (unsigned i = 1; i < workers; ++i) {
        if (streams_[i] == nullptr) streams_[i] = file_->OpenAnother();
        if (streams_[i] == nullptr) return i;  // fewer workers: the lines are the same
    }
    return workers;
}

void TileReader::DecodeJobTiles(RowsJob& job, unsigned worker) const {
    ByteStream& file = worker == 0 ? *file_ : *streams_[worker];
    const std::uint64_t perRow = (across_ - job.firstColumn + job.step - 1) / job.step;
    const std::uint64_t count = perRow * job.rows;
    while (!job.failed.load(std::memory_order_relaxed)) {
        const std::uint64_t k = job.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= count) return;
        const auto rowInJob = static_cast<std::uint32_t>(k / perRow);
        const auto column = static_cast<std::uint32_t>(job.firstColumn + (k % perRow) * job.step);
        const std::uint32_t row = job.firstRow + rowInJob;
        std::uint8_t* const rowLines =
            job.lines + static_cast<std::ptrdiff_t>(std::size_t{rowInJob} * tileSize_) * job.stride;
        const TileOutcome outcome = DecodeTile(
            file,
            RecordEntry(job.records, job.supplied, std::uint64_t{rowInJob} * across_ + column,
                        job.firstRow),
            column, row, JobPlacement(job, rowInJob, rowLines, column), job.lineBuffers[worker]);
        if (outcome.status == ReadStatus::ok && outcome.damage.kind == DamageKind::none &&
            outcome.wholeLines == TileHeight(row)) {
            continue;
        }
        const std::lock_guard<std::mutex> lock(job.noting);
        if (outcome.status != ReadStatus::ok) {
            job.status = outcome.status;
            job.failed = true;
            return;
        }
        TileDamage& found = job.found[rowInJob];
        found.wholeLines = std::min(found.wholeLines, outcome.wholeLines);
        if (outcome.damage.kind == DamageKind::none) continue;
        ++found.damagedTiles;
        if (column < job.firstDamagedColumn[rowInJob]) {
            job.firstDamagedColumn[rowInJob] = column;
            found.first = outcome.damage;
        }
    }
}

void TileReader::RunRowsJob(RowsJob& job, unsigned workers) {
    job.next = 0;
    if (workers <= 1) {
        DecodeJobTiles(job, 0);
    } else if (!pool_.Run(workers, [&](unsigned worker) { DecodeJobTiles(job, worker); })) {
        job.status = ReadStatus::outOfMemory;  // a worker threw: memory short
        job.failed = true;
    }
}

std::uint32_t TileReader::RowsAtOnce() const {
    const std::uint64_t byEntries = maxEntriesAtOnce / std::max<std::uint32_t>(across_, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(byEntries, 1, maxRowsAtOnce));
}

ReadStatus TileReader::ReadTileRow(std::uint32_t row, std::uint8_t* band, std::size_t stride,
                                   TileDamage& damage) {
    return ReadTileRows(row, 1, band, stride, &damage);
}

ReadStatus TileReader::ReadTileRowAround(std::uint32_t row, std::uint8_t* band, std::size_t stride,
                                         const RowWindow& window, TileDamage& damage) {
    if (window.from >= window.to || window.to > TileHeight(row) || window.lines == nullptr ||
        window.stride < imageLineBytes_) {
        return ReadStatus::invalidArgument;
    }
    if (stride > PTRDIFF_MAX) return ReadStatus::invalidArgument;
    return ReadRows(row, 1, band, static_cast<std::ptrdiff_t>(stride), &damage, window);
}

ReadStatus TileReader::ReadTileRows(std::uint32_t firstRow, std::uint32_t rowCount,
                                    std::uint8_t* lines, std::size_t stride, TileDamage* damage) {
    if (stride > PTRDIFF_MAX) return ReadStatus::invalidArgument;
    return ReadRows(firstRow, rowCount, lines, static_cast<std::ptrdiff_t>(stride), damage,
                    RowWindow{});
}

std::uint64_t TileReader::EntriesInFile() const {
    if (file_ == nullptr) return 0;
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    return tableStart <= size ? (size - tableStart) / tileEntrySize : 0;
}

ReadStatus TileReader::PlaceTiles(std::uint8_t* topLine, std::ptrdiff_t stride) {
    if (file_ == nullptr || topLine == nullptr) return ReadStatus::invalidArgument;
    const std::uint64_t entriesInFile = EntriesInFile();
    const std::uint32_t rowsAtOnce = RowsAtOnce();
    std::array<TileDamage, maxRowsAtOnce> found;
    // A row of tiles whose entries the file does not hold shows the fill, which the bitmap
    // shows already: a header that claims millions of rows over a short file costs nothing.
    for (std::uint32_t row = 0; row < down_ && std::uint64_t{row} * across_ < entriesInFile;) {
        const std::uint32_t rows = std::min(rowsAtOnce, down_ - row);
        std::uint8_t* const lines =
            topLine + static_cast<std::ptrdiff_t>(std::uint64_t{row} * tileSize_) * stride;
        if (const ReadStatus status = ReadRows(row, rows, lines, stride, found.data(), RowWindow{});
            status != ReadStatus::ok) {
            return status;
        }
        row += rows;
    }
    return ReadStatus::ok;
}

ReadStatus TileReader::ReadRows(std::uint32_t firstRow, std::uint32_t rowCount, std::uint8_t* lines,
                                std::ptrdiff_t stride, TileDamage* damage, const RowWindow& window) {
    const std::uint64_t strideBytes =
        stride < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(stride)
                   : static_cast<std::uint64_t>(stride);
    if (file_ == nullptr || firstRow >= down_ || rowCount == 0 || rowCount > down_ - firstRow ||
        rowCount > RowsAtOnce() || lines == nullptr || damage == nullptr ||
        strideBytes < imageLineBytes_) {
        return ReadStatus::invalidArgument;
    }
    // The rows' entries, as far as the file holds them: never more than its bytes.
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    const std::uint64_t firstIndex = std::uint64_t{firstRow} * across_;
    const std::uint64_t entries = std::uint64_t{rowCount} * across_;  // below maxEntriesAtOnce
    const std::uint64_t entriesInFile =
        tableStart <= size ? (size - tableStart) / tileEntrySize : 0;
    const std::uint64_t inFile =
        firstIndex < entriesInFile ? std::min(entries, entriesInFile - firstIndex) : 0;
    WorkBuffer<std::uint8_t> records;
    if (!records.Allocate(static_cast<std::size_t>(inFile) * tileEntrySize, budget_)) {
        return ReadStatus::outOfMemory;
    }
    std::uint64_t supplied = 0;
    if (inFile != 0) {
        const auto bytes = static_cast<std::size_t>(inFile) * tileEntrySize;
        file_->Seek(tableStart + firstIndex * tileEntrySize, bytes);
        supplied = file_->Read(records.Get(), bytes) / tileEntrySize;
    }
    std::uint64_t storedTiles = 0;
    for (std::uint64_t index = 0; index < supplied; ++index) {
        if (RecordEntry(records.Get(), supplied, index, firstRow).kind == EntryKind::stored) {
            ++storedTiles;
        }
    }
    const std::uint32_t lastRow = firstRow + rowCount - 1;
    const std::uint64_t jobLines = std::uint64_t{rowCount - 1} * tileSize_ + TileHeight(lastRow);

    const unsigned workers = PrepareWorkers(JobWorkers(width_ * jobLines, storedTiles));
    RowsJob job;
    job.firstRow = firstRow;
    job.rows = rowCount;
    job.lines = lines;
    job.stride = stride;
    job.records = records.Get();
    job.supplied = supplied;
    job.found = damage;
    job.window = window;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        damage[i] = TileDamage{};
        damage[i].wholeLines = TileHeight(firstRow + i);
        job.firstDamagedColumn[i] = UINT32_MAX;
    }
    std::array<WorkBuffer<std::uint8_t>, maxWorkerThreads> lineBuffers;
    job.buffered = bilevel_;
    if (bilevel_ && (tileSize_ % 8 != 0 || job.buffered)) {
        for (unsigned i = 0; i < workers; ++i) {
            if (!lineBuffers[i].Allocate(TileLineBytes(0), budget_)) return ReadStatus::outOfMemory;
            job.lineBuffers[i] = lineBuffers[i].Get();
        }
    }
    if (workers > 1 && bilevel_ && tileSize_ % 8 != 0) {
        // Neighbours share bytes; columns two apart are at least 8 pixels apart.
        job.step = 2;
        RunRowsJob(job, workers);
        job.firstColumn = 1;
        if (!job.failed && across_ > 1) RunRowsJob(job, workers);
    } else {
        RunRowsJob(job, workers);
    }
    if (job.status != ReadStatus::ok) return job.status;

    // Merged tiles leave the pixels past the image's width as the lines held them; the line
    // layout has them 0.
    if (bilevel_ && width_ % 8 != 0 && !rules_.destinationFilled) {
        const auto padding = static_cast<std::uint8_t>(0xFFu << (8 - width_ % 8));
        Placement whole{lines,        stride,        0,           false, false,
                        window.lines, window.stride, window.from, window.to};
        for (std::uint64_t r = 0; r < jobLines; ++r) {
            whole.Line(static_cast<std::uint32_t>(r))[imageLineBytes_ - 1] &= padding;
        }
    }
    return ReadStatus::ok;
}

// The decoders of one row of tiles read a line at a time (StartRowLines), in working memory
// charged to the reader's budget: a fixed part, then one source per stored tile.
struct TileReader::RowLines {
    struct Source {
        Source(ByteStream& file, const Entry& entry, std::uint32_t tileColumn)
            : column(tileColumn), stream(file, entry.position, entry.usedBytes) {}
        std::uint32_t column;
        TileDataStream stream;
        std::unique_ptr<LineDecoder> decoder;
        bool damageNoted = false;
    };
    std::uint32_t row = 0;
    std::uint32_t nextLine = 0;  // in the tile row
    std::uint32_t sourceCount = 0;
    Source* sources = nullptr;
    std::uint32_t outsideTiles = 0;  // tiles outside the file: no line of the row is whole
    bool outsideNoted = false;
    WorkBuffer<std::uint8_t> lineBuffer;  // bilevel tiles that share bytes with neighbours

    ~RowLines() {
        for (std::uint32_t i = 0; i < sourceCount; ++i) sources[i].~Source();
        FreeWorkMemory(sources);
    }
};

TileReader::~TileReader() {
    if (rowLines_ != nullptr) {
        rowLines_->~RowLines();
        FreeWorkMemory(rowLines_);
    }
}

ReadStatus TileReader::CountStoredTiles(std::uint32_t row, std::uint32_t& stored) {
    stored = 0;
    if (file_ == nullptr || row >= down_) return ReadStatus::invalidArgument;
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    const std::uint64_t firstIndex = std::uint64_t{row} * across_;
    const std::uint64_t entriesInFile =
        tableStart <= size ? (size - tableStart) / tileEntrySize : 0;
    const auto inFile = static_cast<std::uint32_t>(
        firstIndex < entriesInFile ? std::min<std::uint64_t>(across_, entriesInFile - firstIndex)
                                   : 0);
    // A record at a time: the count needs no buffer of the row's entries.
    for (std::uint32_t column = 0; column < inFile; ++column) {
        std::uint8_t record[tileEntrySize] = {};
        file_->Seek(tableStart + (firstIndex + column) * tileEntrySize,
                    std::size_t{inFile - column} * tileEntrySize);
        if (file_->Read(record, sizeof record) != sizeof record) break;
        if (RecordEntry(record, 1, 0, row).kind == EntryKind::stored) ++stored;
    }
    return ReadStatus::ok;
}

std::uint64_t TileReader::RowLinesCost(std::uint32_t storedTiles) const {
    // A tile's stream, its decoder's window of coded bytes and the decoder's lines (a
    // Group 4 decoder keeps two lists of changing elements, a colour decoder its planes).
    std::uint64_t perTile =
        sizeof(RowLines::Source) + 3 * ByteStream::bufferSize +
        16 * std::uint64_t{std::min(tileSize_, width_)} * (pixelBytes_ == 0 ? 1 : pixelBytes_);
    // A JPEG tile's decoder works on whole lines of the tile, however little of it shows.
    if (IsJpegTileType(tileType_)) perTile += JpegTileWorkingMemory(tileSize_, pixelBytes_);
    return sizeof(RowLines) + storedTiles * perTile;
}

ReadStatus TileReader::StartRowLines(std::uint32_t row) {
    if (rowLines_ != nullptr) {
        rowLines_->~RowLines();
        FreeWorkMemory(rowLines_);
        rowLines_ = nullptr;
    }
    std::uint32_t stored = 0;
    if (const ReadStatus counted = CountStoredTiles(row, stored); counted != ReadStatus::ok) {
        return counted;
    }
    void* memory = AllocateWorkMemory(sizeof(RowLines), budget_);
    if (memory == nullptr) return ReadStatus::outOfMemory;
    rowLines_ = new (memory) RowLines;
    RowLines& lines = *rowLines_;
    lines.row = row;
    if (bilevel_ && tileSize_ % 8 != 0 && !lines.lineBuffer.Allocate(TileLineBytes(0), budget_)) {
        return ReadStatus::outOfMemory;
    }
    if (stored != 0) {
        lines.sources = static_cast<RowLines::Source*>(
            AllocateWorkMemory(sizeof(RowLines::Source) * std::size_t{stored}, budget_));
        if (lines.sources == nullptr) return ReadStatus::outOfMemory;
    }
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    for (std::uint32_t column = 0; column < across_; ++column) {
        const std::uint64_t index = std::uint64_t{row} * across_ + column;
        std::uint8_t record[tileEntrySize] = {};
        bool supplied = false;
        if (tableStart <= size && index < (size - tableStart) / tileEntrySize) {
            file_->Seek(tableStart + index * tileEntrySize, tileEntrySize);
            supplied = file_->Read(record, sizeof record) == sizeof record;
        }
        const Entry entry = RecordEntry(record, supplied ? 1 : 0, 0, row);
        if (entry.kind == EntryKind::outside) {
            ++lines.outsideTiles;
            // Past the entries the file holds, every later one is outside too.
            if (!supplied) {
                lines.outsideTiles += across_ - column - 1;
                break;
            }
            continue;
        }
        if (entry.kind != EntryKind::stored || lines.sourceCount == stored) continue;
        RowLines::Source& source =
            *new (lines.sources + lines.sourceCount) RowLines::Source(*file_, entry, column);
        ++lines.sourceCount;
        source.decoder =
            MakeLineDecoder(TileShape(TileWidth(column), TileHeight(row)), source.stream, budget_,
                            fill_);
        if (source.decoder == nullptr) return ReadStatus::unsupportedType;
        if (!source.decoder->Ready()) return ReadStatus::outOfMemory;
    }
    return ReadStatus::ok;
}

ReadStatus TileReader::NextRowLine(std::uint8_t* line, bool& whole, TileDamage& damage) {
    if (rowLines_ == nullptr || line == nullptr ||
        rowLines_->nextLine >= TileHeight(rowLines_->row)) {
        return ReadStatus::invalidArgument;
    }
    RowLines& lines = *rowLines_;
    const std::uint32_t y = lines.row * tileSize_ + lines.nextLine;  // inside the image
    ++lines.nextLine;
    // The fill first; the stored tiles then write their part.
    FillLine(line, imageLineBytes_, LineShape{tileType_, width_, 1, false}, fill_);
    whole = lines.outsideTiles == 0;
    const auto noteFirst = [&](const Damage& found) {
        ++damage.damagedTiles;
        if (damage.first.kind == DamageKind::none) damage.first = found;
    };
    if (!lines.outsideNoted && lines.outsideTiles != 0) {
        lines.outsideNoted = true;
        damage.damagedTiles += lines.outsideTiles - 1;
        noteFirst(Damage{DamageKind::badTile, y});
    }
    for (std::uint32_t i = 0; i < lines.sourceCount; ++i) {
        RowLines::Source& source = lines.sources[i];
        const Placement placement = RowPlacement(line, 0, source.column);
        std::uint8_t* target = placement.merged ? lines.lineBuffer.Get() : placement.firstLine;
        const bool tileWhole = source.decoder->DecodeLine(target);
        if (placement.merged) {
            CopyBits(target, TileWidth(source.column), line, placement.firstPixel);
        }
        if (tileWhole) continue;
        whole = false;
        if (source.damageNoted) continue;
        source.damageNoted = true;
        const DamageKind kind = source.decoder->DamageFound().kind;
        noteFirst(Damage{kind == DamageKind::none ? DamageKind::endOfData : kind, y});
    }
    if (bilevel_ && width_ % 8 != 0) {
        line[imageLineBytes_ - 1] &= static_cast<std::uint8_t>(0xFFu << (8 - width_ % 8));
    }
    return ReadStatus::ok;
}

}  // namespace qz
