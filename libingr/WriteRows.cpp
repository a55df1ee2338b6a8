// ingr_write_rows and ingr_write_tile: the caller's rows in the coders' layout (bilevel
// bytes packed), coded line by line into the pending bytes for an untiled file, or gathered
// into a row of tiles whose tiles are coded on the worker threads and written in order.
#include <algorithm>
#include <atomic>

#include "CallGuard.h"
#include "ErrorReport.h"
#include "WriterHandle.h"
#include "WriterOutput.h"
#include "core/codings/LineEncoders.h"
#include "core/format/LineHeader.h"
#include "core/platform/WorkerThreads.h"
#include "core/tiles/TileEncoder.h"

namespace qz::library {

namespace {

// A bit outside this mask is refused by CheckWritable, not ignored.
constexpr unsigned knownFlags = INGR_WRITE_PACKED_BITS;
// Rows of tiles of fewer pixels are coded on the calling thread alone.
constexpr std::uint64_t pixelsWorthThreads = std::uint64_t{1} << 20;

// Bilevel bytes (0 off, anything else on) packed 8 to a byte, first in the top bit.
void PackBits(const std::uint8_t* bytes, std::uint32_t width, std::uint8_t* packed) {
    // Full groups of 8 pixels are packed without a loop over bits; the remainder follows below. A
    // width of 10 gives whole = 1 and two pixels left over.
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint8_t* p = bytes + 8 * std::size_t{i};
        packed[i] = static_cast<std::uint8_t>(
            (p[0] != 0) << 7 | (p[1] != 0) << 6 | (p[2] != 0) << 5 | (p[3] != 0) << 4 |
            (p[4] != 0) << 3 | (p[5] != 0) << 2 | (p[6] != 0) << 1 | (p[7] != 0));
    }
    // The last byte is built from zero, so its unused low bits stay 0. With width 10, pixels 8 and
    // 9 land in 0x80 and 0x40. Nothing past bytes[width - 1] is read.
    if (width % 8 != 0) {
        unsigned last = 0;
        for (std::uint32_t x = whole * 8; x < width; ++x)
            last |= (bytes[x] != 0 ? 0x80u : 0u) >> (x % 8);
        packed[whole] = static_cast<std::uint8_t>(last);
    }
}

// The row at `source` in the coders' layout: itself, or packed into `into`.
const std::uint8_t* CoderLine(const WriterShape& shape, const std::uint8_t* source,
                              std::uint32_t width, unsigned flags, std::uint8_t* into) {
    // The result may point into the caller's memory, so it is good only while that row is. `into`
    // is written just when packing happens, and callers compare the result with it to tell the two
    // cases apart.
    if (!shape.bilevel || (flags & INGR_WRITE_PACKED_BITS) != 0) return source;
    PackBits(source, width, into);
    return into;
}

// Bytes in a caller's row of `width` pixels, which may be a tile's width and not the image's.
// Packed bits round up to whole bytes: 10 pixels take (10 + 7) / 8 = 2.
std::size_t RowBytes(const WriterShape& shape, std::uint32_t width, unsigned flags) {
    // Dividing first gives the bytes of one pixel: 3000 bytes for 1000 pixels is 3, so a tile 256
    // wide has rows of 768.
    if (!shape.bilevel) return shape.callerRowBytes / shape.width * width;
    if ((flags & INGR_WRITE_PACKED_BITS) != 0) return (std::size_t{width} + 7) / 8;
    return width;
}

// Checks shared by rows and tiles. A refusal here doesn't mark the writer as failed, so the caller
// can correct the arguments and call again.
ingr_status CheckWritable(const ingr_writer* writer, const void* rows, std::size_t stride,
                          std::size_t rowBytes, std::uint32_t rowCount, unsigned flags,
                          ingr_error* error) {
    if (writer->failed)
        return Fail(error, INGR_CANNOT_WRITE, nullptr,
                    "the writer failed before: only ingr_finish or ingr_abandon are left");
    if ((flags & ~knownFlags) != 0)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "flags hold a bit not defined");
    if (rowCount > 0 && rows == nullptr)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "rows is null");
    // A single row has no next row to step to, so its stride is not looked at and may be 0.
    if (rowCount > 1 && stride < rowBytes)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "the stride %zu is less than a row's %zu bytes", stride, rowBytes);
    return INGR_OK;
}

// Codes one line onto the end of the pending bytes in one of three ways: through the writer's
// group4 coder, bare, or behind a line header. rowsWritten goes up only once the line is complete.
ingr_status CodeUntiledLine(ingr_writer& writer, const std::uint8_t* line, ingr_error* error) {
    const WriterShape& shape = writer.shape;
    if (writer.group4 != nullptr) {
        writer.group4->EncodeLine(line, 0, writer.pending);
    } else if (!shape.lineHeaders) {
        EncodeLine(shape.dataTypeCode, line, shape.width, writer.pending);
    } else {
        // An index and not a pointer, because coding the line can grow `pending` and move its
        // storage.
        const std::size_t at = writer.pending.size();
        // Room for the header is left first and filled afterwards, since the header announces a
        // length that is known only when the line has been coded.
        writer.pending.resize(at + lineHeaderBytes);
        EncodeLine(shape.dataTypeCode, line, shape.width, writer.pending);
        const std::size_t dataBytes = writer.pending.size() - at - lineHeaderBytes;
        if (!PutLineHeader(dataBytes, writer.rowsWritten, writer.pending.data() + at)) {
            // Takes back both the header's room and the coded line, so `pending` ends with the
            // last complete line.
            writer.pending.resize(at);
            return Fail(error, INGR_OVER_LIMIT, "lineHeader",
                        "line %u codes to %zu bytes, more than a line header can announce",
                        writer.rowsWritten, dataBytes);
        }
        // Padding comes after the header is filled in, so the length announced is that of the
        // coded data without the padding.
        PadLineData(writer.pending, dataBytes);
    }
    ++writer.rowsWritten;
    return FlushWhenFull(writer, error);
}

// Hands a coded tile to the file and records where it lies.
ingr_status AppendTile(ingr_writer& writer, std::size_t index, const WorkBytes& code,
                       ingr_error* error) {
    // Offsets count from the start of the pixel data, and bytes still pending lie ahead of this
    // tile. With 4096 written, 100 pending and data from 1024, the tile lies at 3172. This has to
    // be worked out before the tile itself is added.
    const std::uint64_t offset = writer.written + writer.pending.size() - writer.dataOffset;
    // Once the tile's end is known to fit in 32 bits, so do its offset and its size, and the casts
    // below lose nothing.
    if (offset + code.size() > UINT32_MAX) {
        writer.failed = true;
        return Fail(error, INGR_OVER_LIMIT, "tileOffset",
                    "the tiles reach past 4 GiB, beyond what a tile directory can point to");
    }
    writer.records[index] =
        TileRecord{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(code.size())};
    writer.tileGiven[index] = 1;
    // A large tile goes straight to the file instead of being copied into the pending bytes first.
    if (code.size() >= pendingBytesWritten)
        return WriteThrough(writer, code.data(), code.size(), error);
    writer.pending.insert(writer.pending.end(), code.begin(), code.end());
    return FlushWhenFull(writer, error);
}

// Codes the tiles of the band (tile row `row`), on several threads when it is large, and
// writes them left to right.
ingr_status WriteTileRow(ingr_writer& writer, std::uint32_t row, ingr_error* error) {
    // Needs the band filled with all the lines of this tile row. The tiles are coded in parallel,
    // but their bytes are appended by the calling thread afterwards, so the file doesn't depend on
    // which thread finished first.
    const WriterShape& shape = writer.shape;
    const std::uint32_t top = row * shape.tileSize;
    // The last tile row may be short: 600 lines in tiles of 256 leave 600 - 512 = 88 for row 2.
    const std::uint32_t height = std::min(shape.tileSize, shape.height - top);
    const std::uint32_t across = shape.tilesAcross;
    unsigned workers = 1;
    // Widened to 64 bits before multiplying. A band 4096 wide and 256 high has exactly 1 << 20
    // pixels and qualifies. More workers than tiles would find nothing to do, hence the limit of
    // `across`.
    if (std::uint64_t{shape.width} * height >= pixelsWorthThreads)
        workers = std::min<unsigned>(WorkerThreadsWanted(), across);
    // The pool's answer, not the wish, decides how many run, and it is never taken as less than
    // one.
    workers = std::max(1u, writer.pool.Prepare(workers));
    // Grown before the workers start, since each one uses its own entry and the vector must not
    // move under them.
    if (writer.scratch.size() < workers) writer.scratch.resize(workers, writer.NoBytes());

    // Workers draw columns from this counter until none are left. fetch_add gives each column to
    // one worker, so no two write the same tileCodes entry, and a slow tile doesn't hold up the
    // others.
    std::atomic<std::uint32_t> next{0};
    const bool whole = writer.pool.Run(workers, [&](unsigned worker) {
        for (std::uint32_t column = next.fetch_add(1); column < across;
             column = next.fetch_add(1)) {
            TileShape tile;
            tile.tileDataTypeCode = shape.traits->code;
            tile.x0 = column * shape.tileSize;
            // The rightmost tile may be narrow: at width 1000 and tile size 256, column 3 starts
            // at 768 and is 232 wide. codedSize stays the full tile size.
            tile.width = std::min(shape.tileSize, shape.width - tile.x0);
            tile.height = height;
            tile.codedSize = shape.tileSize;
            tile.jpegQuality = shape.jpegQuality;
            tile.budget = &writer.workingMemory;
            EncodeTile(tile, writer.band.data(), shape.lineBytes, writer.tileCodes[column],
                       writer.scratch[worker]);
        }
    });
    // Checked before any tile is appended, so no tile of a row that failed to code reaches the
    // file.
    if (!whole) {
        writer.failed = true;
        return Fail(error, INGR_OUT_OF_MEMORY, nullptr, "memory could not be obtained");
    }
    for (std::uint32_t column = 0; column < across; ++column) {
        const ingr_status status =
            AppendTile(writer, std::size_t{row} * across + column, writer.tileCodes[column], error);
        if (status != INGR_OK) return status;
    }
    return INGR_OK;
}

// Collects lines in the band and writes a tile row whenever it is full. The band and rowsWritten
// live in the writer, so a tile row may be filled over several calls with any number of rows each.
ingr_status WriteRowsOfTiles(ingr_writer& writer, std::uint32_t rowCount, const std::uint8_t* rows,
                             std::size_t stride, unsigned flags, ingr_error* error) {
    const WriterShape& shape = writer.shape;
    // An image lower than one tile needs only its own height.
    if (writer.band.empty())
        writer.band.resize(std::size_t{std::min(shape.tileSize, shape.height)} * shape.lineBytes);
    writer.gotRows = true;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        const std::uint32_t inBand = writer.rowsWritten % shape.tileSize;
        std::uint8_t* const into = writer.band.data() + std::size_t{inBand} * shape.lineBytes;
        // Bilevel bytes are packed directly into their place in the band. Any other row comes back
        // as the caller's own pointer and is copied by the next line.
        const std::uint8_t* line = CoderLine(shape, rows + i * stride, shape.width, flags, into);
        if (line != into) std::copy_n(line, shape.lineBytes, into);
        ++writer.rowsWritten;
        if (writer.rowsWritten % shape.tileSize == 0 || writer.rowsWritten == shape.height) {
            const ingr_status status =
                WriteTileRow(writer, (writer.rowsWritten - 1) / shape.tileSize, error);
            if (status != INGR_OK) return status;
        }
    }
    return INGR_OK;
}

}  // namespace

}  // namespace qz::library

using namespace qz;
using namespace qz::library;

extern "C" {

// Rows continue from where the last call stopped, from the top down. Everything refused before the
// guarded part leaves the writer as it was.
ingr_status ingr_write_rows(ingr_writer* writer, uint32_t row_count, const void* rows,
                            size_t stride, unsigned flags, ingr_error* error) {
    if (writer == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "writer is null");
    const WriterShape& shape = writer->shape;
    const std::size_t rowBytes = RowBytes(shape, shape.width, flags);
    if (const ingr_status status =
            CheckWritable(writer, rows, stride, rowBytes, row_count, flags, error);
        status != INGR_OK)
        return status;
    // Rows and tiles both use the band, but size it differently, so a writer keeps to the one it
    // was given first.
    if (writer->gotTiles)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "this writer was given tiles: it takes no rows");
    // rowsWritten never passes the height because of this check, so the subtraction can't wrap.
    if (row_count > shape.height - writer->rowsWritten)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "%u rows given, but only %u of %u are left to write", row_count,
                    shape.height - writer->rowsWritten, shape.height);
    const auto* bytes = static_cast<const std::uint8_t*>(rows);
    return Guarded(error, [&] {
        ingr_status status = INGR_OK;
        if (shape.tiled) {
            status = WriteRowsOfTiles(*writer, row_count, bytes, stride, flags, error);
        } else {
            for (std::uint32_t i = 0; i < row_count && status == INGR_OK; ++i) {
                // writer->line takes the packed form of one row at a time, which is coded before
                // the next row overwrites it.
                const std::uint8_t* line =
                    CoderLine(shape, bytes + i * stride, shape.width, flags, writer->line.data());
                status = CodeUntiledLine(*writer, line, error);
            }
        }
        if (status == INGR_OK) return Succeed(error);
        // A line too long for its header leaves a hole in the file: nothing more can follow.
        writer->failed = true;
        return status;
    });
}

// Tiles may come in any order: each is recorded by its place in the grid, while its bytes go to
// the file in the order given. Unlike rows, they are coded on the calling thread.
ingr_status ingr_write_tile(ingr_writer* writer, uint32_t tile_column, uint32_t tile_row,
                            const void* tile, size_t stride, unsigned flags, ingr_error* error) {
    if (writer == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "writer is null");
    const WriterShape& shape = writer->shape;
    if (!shape.tiled)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "the file is not tiled: write rows");
    if (tile_column >= shape.tilesAcross || tile_row >= shape.tilesDown)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "tile (%u, %u) lies outside the grid of %u x %u tiles", tile_column, tile_row,
                    shape.tilesAcross, shape.tilesDown);
    TileShape tileShape;
    tileShape.tileDataTypeCode = shape.traits->code;
    // The caller's buffer holds just the part of the tile inside the image, so an edge tile has
    // fewer pixels and rows than tileSize.
    tileShape.width = std::min(shape.tileSize, shape.width - tile_column * shape.tileSize);
    tileShape.height = std::min(shape.tileSize, shape.height - tile_row * shape.tileSize);
    tileShape.codedSize = shape.tileSize;
    tileShape.jpegQuality = shape.jpegQuality;
    tileShape.budget = &writer->workingMemory;
    const std::size_t rowBytes = RowBytes(shape, tileShape.width, flags);
    if (const ingr_status status =
            CheckWritable(writer, tile, stride, rowBytes, tileShape.height, flags, error);
        status != INGR_OK)
        return status;
    if (writer->gotRows)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "this writer was given rows: it takes no tiles");
    // Tiles are numbered row by row, as in WriteTileRow: with 4 across, column 1 of row 2 is 9.
    const std::size_t index = std::size_t{tile_row} * shape.tilesAcross + tile_column;
    // A second copy would be appended behind the first and take over its record, leaving the first
    // as dead bytes in the file.
    if (writer->tileGiven[index] != 0)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "tile (%u, %u) was written before",
                    tile_column, tile_row);
    const ingr_status status = Guarded(error, [&] {
        writer->gotTiles = true;
        const auto* bytes = static_cast<const std::uint8_t*>(tile);
        const std::uint8_t* lines = bytes;
        std::size_t lineStride = stride;
        // Other data, and bits already packed, are coded from the caller's buffer with the
        // caller's stride.
        if (shape.bilevel && (flags & INGR_WRITE_PACKED_BITS) == 0) {
            // Packed into the band, which a writer of tiles does not need otherwise.
            lineStride = (std::size_t{tileShape.width} + 7) / 8;
            writer->band.resize(lineStride * tileShape.height);
            for (std::uint32_t y = 0; y < tileShape.height; ++y)
                PackBits(bytes + y * stride, tileShape.width, writer->band.data() + y * lineStride);
            lines = writer->band.data();
        }
        if (writer->scratch.empty()) writer->scratch.resize(1, writer->NoBytes());
        // One tile is coded at a time here, so entry 0 of both is reused by every call; AppendTile
        // is done with the code before the next tile overwrites it.
        EncodeTile(tileShape, lines, lineStride, writer->tileCodes[0], writer->scratch[0]);
        const ingr_status appended = AppendTile(*writer, index, writer->tileCodes[0], error);
        return appended == INGR_OK ? Succeed(error) : appended;
    });
    // Outside the guarded part, so it also covers a failure that Guarded itself turned into a
    // status. Part of a tile may have reached the file by then, so further writes are refused.
    if (status != INGR_OK) writer->failed = true;
    return status;
}

}  // extern "C"
