// Tiles are independent: each entry locates its own data, and each tile is decoded by a
// decoder of its own reading a window of the file that ends with the tile's used bytes.
// A row of tiles is therefore decoded on several threads when it is wide enough to pay,
// each thread with its own stream of the file, taking the next column from a shared
// counter. Bilevel tiles whose size is no multiple of 8 share bytes of an image line with
// their neighbours: those rows are decoded in two rounds, even columns and then odd ones,
// so that no two threads ever write one byte (tiles below 8 pixels stay on one thread).
#include "TileReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "ByteOrder.h"
#include "ingr/DataTypes.h"
#include "ingr/IngrTileDirectory.h"
#include "platform/WorkerThreads.h"
#include "tiles/PackedBits.h"
#include "tiles/TileDataStream.h"

namespace qz {

namespace {

// Threads pay only for a band of many pixels in more than one stored tile.
constexpr std::uint64_t parallelMinimumPixels = 1u << 20;
constexpr std::uint32_t parallelMinimumStoredTiles = 2;

enum class EntryKind : std::uint8_t { stored, blank, outside };

}  // namespace

struct TileReader::Entry {
    EntryKind kind = EntryKind::blank;
    std::uint64_t position = 0;  // of the tile's data in the file
    std::uint32_t usedBytes = 0;
};

// Where the lines of one tile go: line r at firstLine + r * stride. Bilevel tiles that do
// not own every byte they touch go through a line buffer and are merged in at firstPixel.
struct TileReader::Placement {
    std::uint8_t* firstLine = nullptr;
    std::size_t stride = 0;
    std::uint64_t firstPixel = 0;
    bool merged = false;
};

struct TileReader::TileOutcome {
    ReadStatus status = ReadStatus::ok;
    Damage damage;  // kind none when the tile came whole
    std::uint32_t wholeLines = 0;
};

// One row of tiles being decoded, shared by the workers.
struct TileReader::RowJob {
    std::uint32_t row = 0;
    std::uint8_t* band = nullptr;
    std::size_t stride = 0;
    const std::uint8_t* records = nullptr;  // the entries of the row the file supplied
    std::uint32_t supplied = 0;
    std::uint32_t firstColumn = 0;  // columns firstColumn, firstColumn + step, ...
    std::uint32_t step = 1;
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    // Per worker: what its tiles found, combined once all have ended.
    struct Progress {
        ReadStatus status = ReadStatus::ok;
        std::uint32_t firstDamagedColumn = UINT32_MAX;
        Damage first;
        std::uint32_t damagedTiles = 0;
        std::uint32_t wholeLines = UINT32_MAX;
    };
    std::array<Progress, maxWorkerThreads> progress{};
    std::array<std::uint8_t*, maxWorkerThreads> lineBuffers{};
};

HeaderRefusal TileReader::Open(ByteStream& file, const RasterInfo& info,
                               WorkingMemoryBudget* budget) {
    const DataTypeTraits* traits = FindDataType(info.tileDataTypeCode);
    if (traits == nullptr || !traits->readByLibrary || traits->tiled) {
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
    lineHeaders_ = info.lineHeaders;
    bilevel_ = traits->bitsPerSample == 1;
    white_ = traits->bitsPerSample == 8 ? 0xFF : 0x00;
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

std::size_t TileReader::TileLineBytes(std::uint32_t column) const {
    return bilevel_ ? (std::size_t{TileWidth(column)} + 7) / 8
                    : std::size_t{TileWidth(column)} * pixelBytes_;
}

TileReader::Entry TileReader::ClassifyEntry(std::uint32_t tileOffset, std::uint32_t usedBytes,
                                            bool supplied) const {
    Entry entry;
    if (!supplied) {
        entry.kind = EntryKind::outside;  // the file ends inside the entry table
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

void TileReader::FillWhite(const Placement& placement, std::uint32_t width,
                           std::uint32_t lines) const {
    const std::size_t bytes =
        bilevel_ ? (std::size_t{width} + 7) / 8 : std::size_t{width} * pixelBytes_;
    for (std::uint32_t r = 0; r < lines; ++r) {
        std::uint8_t* line = placement.firstLine + r * placement.stride;
        if (placement.merged) {
            ClearBits(line, placement.firstPixel, width);
        } else {
            std::memset(line, white_, bytes);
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
        FillWhite(placement, width, lines);
        if (entry.kind == EntryKind::outside) outcome.damage = Damage{DamageKind::badTile, y0};
        outcome.wholeLines = entry.kind == EntryKind::blank ? lines : 0;
        return outcome;
    }
    TileDataStream data(file, entry.position, entry.usedBytes);
    // The decoder is told the tile's height, and asked for no more lines than that.
    const std::unique_ptr<LineDecoder> decoder =
        MakeLineDecoder(LineShape{tileType_, width, lines, lineHeaders_}, data, budget_);
    if (decoder == nullptr) {
        outcome.status = ReadStatus::unsupportedType;
        return outcome;
    }
    if (!decoder->Ready()) {
        outcome.status = ReadStatus::outOfMemory;
        return outcome;
    }
    outcome.wholeLines = lines;
    for (std::uint32_t r = 0; r < lines; ++r) {
        std::uint8_t* line = placement.firstLine + r * placement.stride;
        const bool whole = decoder->DecodeLine(placement.merged ? lineBuffer : line);
        if (placement.merged) CopyBits(lineBuffer, width, line, placement.firstPixel);
        if (!whole && outcome.damage.kind == DamageKind::none) {
            const DamageKind kind = decoder->DamageFound().kind;
            outcome.damage =
                Damage{kind == DamageKind::none ? DamageKind::endOfData : kind, y0 + r};
            outcome.wholeLines = r;
        }
    }
    return outcome;
}

ReadStatus TileReader::ReadTile(std::uint32_t column, std::uint32_t row, std::uint8_t* destination,
                                std::size_t stride, TileDamage& damage) {
    damage = TileDamage{};
    if (file_ == nullptr || column >= across_ || row >= down_ || destination == nullptr ||
        stride < TileLineBytes(column)) {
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
    const Entry entry = ClassifyEntry(parsed.tileOffset, parsed.usedBytes, supplied);
    const TileOutcome outcome =
        DecodeTile(*file_, entry, column, row, Placement{destination, stride, 0, false}, nullptr);
    if (outcome.status != ReadStatus::ok) return outcome.status;
    damage.first = outcome.damage;
    damage.damagedTiles = outcome.damage.kind == DamageKind::none ? 0 : 1;
    damage.wholeLines = outcome.wholeLines;
    return ReadStatus::ok;
}

TileReader::Entry TileReader::RowEntry(const std::uint8_t* records, std::uint32_t supplied,
                                       std::uint32_t column) const {
    if (column >= supplied) return ClassifyEntry(0, 0, false);
    const IngrTileEntry parsed = ParseTileEntry(records + std::size_t{column} * tileEntrySize);
    return ClassifyEntry(parsed.tileOffset, parsed.usedBytes, true);
}

TileReader::Placement TileReader::RowPlacement(std::uint8_t* band, std::size_t stride,
                                               std::uint32_t column) const {
    const std::uint64_t x0 = std::uint64_t{column} * tileSize_;
    if (!bilevel_) return Placement{band + x0 * pixelBytes_, stride, 0, false};
    // A tile owns whole bytes when it starts on one and ends on one or at the line's end.
    const bool ownsBytes = x0 % 8 == 0 && (TileWidth(column) % 8 == 0 || column + 1 == across_);
    if (ownsBytes) return Placement{band + x0 / 8, stride, 0, false};
    return Placement{band, stride, x0, true};
}

unsigned TileReader::RowWorkers(std::uint32_t row, std::uint32_t storedTiles) const {
    if (storedTiles < parallelMinimumStoredTiles) return 1;
    if (std::uint64_t{width_} * TileHeight(row) < parallelMinimumPixels) return 1;
    // Tiles narrower than a byte may share one byte among three or more of them.
    if (bilevel_ && tileSize_ < 8) return 1;
    return std::min<unsigned>(WorkerThreadsWanted(), storedTiles);
}

void TileReader::RunRowJob(RowJob& job, unsigned workers, ByteStream* const* streams) const {
    const std::uint32_t count = (across_ - job.firstColumn + job.step - 1) / job.step;
    job.next = 0;
    const auto work = [&](unsigned worker) {
        RowJob::Progress& progress = job.progress[worker];
        while (!job.failed.load(std::memory_order_relaxed)) {
            const std::uint32_t k = job.next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count) return;
            const std::uint32_t column = job.firstColumn + k * job.step;
            const TileOutcome outcome = DecodeTile(
                *streams[worker], RowEntry(job.records, job.supplied, column), column, job.row,
                RowPlacement(job.band, job.stride, column), job.lineBuffers[worker]);
            if (outcome.status != ReadStatus::ok) {
                progress.status = outcome.status;
                job.failed = true;
                return;
            }
            progress.wholeLines = std::min(progress.wholeLines, outcome.wholeLines);
            if (outcome.damage.kind == DamageKind::none) continue;
            ++progress.damagedTiles;
            if (column < progress.firstDamagedColumn) {
                progress.firstDamagedColumn = column;
                progress.first = outcome.damage;
            }
        }
    };
    if (workers <= 1) {
        work(0);
    } else if (!RunOnWorkerThreads(workers, work)) {
        job.progress[0].status = ReadStatus::outOfMemory;  // a worker threw: memory short
        job.failed = true;
    }
}

ReadStatus TileReader::ReadTileRow(std::uint32_t row, std::uint8_t* band, std::size_t stride,
                                   TileDamage& damage) {
    damage = TileDamage{};
    if (file_ == nullptr || row >= down_ || band == nullptr || stride < imageLineBytes_) {
        return ReadStatus::invalidArgument;
    }
    // The row's entries, as far as the file holds them: never more than its bytes.
    const std::uint64_t tableStart = directoryOffset_ + tileDirectorySize;
    const std::uint64_t size = file_->Size();
    const std::uint64_t firstIndex = std::uint64_t{row} * across_;
    const std::uint64_t entriesInFile =
        tableStart <= size ? (size - tableStart) / tileEntrySize : 0;
    const auto inFile = static_cast<std::uint32_t>(
        firstIndex < entriesInFile ? std::min<std::uint64_t>(across_, entriesInFile - firstIndex)
                                   : 0);
    WorkBuffer<std::uint8_t> records;
    if (!records.Allocate(std::size_t{inFile} * tileEntrySize, budget_)) {
        return ReadStatus::outOfMemory;
    }
    std::uint32_t supplied = 0;
    if (inFile != 0) {
        file_->Seek(tableStart + firstIndex * tileEntrySize, std::size_t{inFile} * tileEntrySize);
        supplied = static_cast<std::uint32_t>(
            file_->Read(records.Get(), std::size_t{inFile} * tileEntrySize) / tileEntrySize);
    }
    std::uint32_t storedTiles = 0;
    for (std::uint32_t column = 0; column < supplied; ++column) {
        if (RowEntry(records.Get(), supplied, column).kind == EntryKind::stored) ++storedTiles;
    }

    unsigned workers = RowWorkers(row, storedTiles);
    std::array<std::unique_ptr<ByteStream>, maxWorkerThreads> opened;
    std::array<ByteStream*, maxWorkerThreads> streams{};
    streams[0] = file_;
    for (unsigned i = 1; i < workers; ++i) {
        opened[i] = file_->OpenAnother();
        if (opened[i] == nullptr) {
            workers = i;  // fewer workers: the lines are the same
            break;
        }
        streams[i] = opened[i].get();
    }
    RowJob job;
    job.row = row;
    job.band = band;
    job.stride = stride;
    job.records = records.Get();
    job.supplied = supplied;
    std::array<WorkBuffer<std::uint8_t>, maxWorkerThreads> lineBuffers;
    if (bilevel_ && tileSize_ % 8 != 0) {
        for (unsigned i = 0; i < workers; ++i) {
            if (!lineBuffers[i].Allocate(TileLineBytes(0), budget_)) return ReadStatus::outOfMemory;
            job.lineBuffers[i] = lineBuffers[i].Get();
        }
    }
    if (workers > 1 && bilevel_ && tileSize_ % 8 != 0) {
        // Neighbours share bytes; columns two apart are at least 8 pixels apart.
        job.step = 2;
        RunRowJob(job, workers, streams.data());
        job.firstColumn = 1;
        if (!job.failed && across_ > 1) RunRowJob(job, workers, streams.data());
    } else {
        RunRowJob(job, workers, streams.data());
    }

    // Merged tiles leave the pixels past the image's width as the band held them; the line
    // layout has them 0.
    if (bilevel_ && width_ % 8 != 0) {
        const auto padding = static_cast<std::uint8_t>(0xFFu << (8 - width_ % 8));
        for (std::uint32_t r = 0; r < TileHeight(row); ++r) {
            band[r * stride + imageLineBytes_ - 1] &= padding;
        }
    }

    std::uint32_t firstDamagedColumn = UINT32_MAX;
    damage.wholeLines = TileHeight(row);
    for (const RowJob::Progress& progress : job.progress) {
        if (progress.status != ReadStatus::ok) return progress.status;
        damage.damagedTiles += progress.damagedTiles;
        damage.wholeLines = std::min(damage.wholeLines, progress.wholeLines);
        if (progress.firstDamagedColumn < firstDamagedColumn) {
            firstDamagedColumn = progress.firstDamagedColumn;
            damage.first = progress.first;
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
        if (RowEntry(record, 1, 0).kind == EntryKind::stored) ++stored;
    }
    return ReadStatus::ok;
}

std::uint64_t TileReader::RowLinesCost(std::uint32_t storedTiles) const {
    // A tile's stream, its decoder's window of coded bytes and the decoder's lines (a
    // Group 4 decoder keeps two lists of changing elements, a colour decoder its planes).
    const std::uint64_t perTile =
        sizeof(RowLines::Source) + 3 * ByteStream::bufferSize +
        16 * std::uint64_t{std::min(tileSize_, width_)} * (pixelBytes_ == 0 ? 1 : pixelBytes_);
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
        const Entry entry = RowEntry(record, supplied ? 1 : 0, 0);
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
            MakeLineDecoder(LineShape{tileType_, TileWidth(column), TileHeight(row), lineHeaders_},
                            source.stream, budget_);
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
    // White first; the stored tiles then write their part.
    std::memset(line, white_, imageLineBytes_);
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
