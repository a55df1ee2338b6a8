/*
 * Turns a picture in two passes over one temporary file. Spool takes bands of columns from the
 * turned source and writes each row's part at its final offset; ReadBands then reads those offsets
 * from the top and hands out slices of one buffer. Both passes must use the same row size and fill
 * byte, or rows come back shifted or with wrong values.
 */
#include "SpooledColumns.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ColumnBands.h"
#include "PathText.h"

namespace ingrconvert {

namespace {

// Rows read back from the spool at once.
constexpr std::size_t readBackBytes = std::size_t{4} << 20;

// The spool holds each byte XOR the fill byte, so that where the file holds nothing the
// spool holds 0, and is not written.
void Flip(std::uint8_t* bytes, std::size_t count, std::uint8_t fill) {
    // XOR undoes itself, so the same call serves writing and reading: with a fill of 255, a byte
    // of 255 is stored as 0, and a 0 read back becomes 255.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ fill);
}

// The folder as a message names it.
std::string FolderText(const std::filesystem::path& folder) {
    return folder.empty() ? std::string(".") : PathToUtf8(folder);
}

}  // namespace

SpooledColumns::SpooledColumns(RowSource& turned, const StoredColumns& columns,
                               const std::filesystem::path& folder, std::size_t bandBytes)
    : turned_(turned), columns_(columns), folder_(folder), bandBytes_(bandBytes) {
    layout_ = turned.Layout();
}

bool SpooledColumns::Spool(std::string& error) {
    std::string reason;
    spool_ = TemporaryFile::CreateIn(folder_, reason);
    if (!spool_) {
        error = "cannot create a file in " + FolderText(folder_) + " to turn the picture: " +
                reason;
        return false;
    }
    const std::size_t rowBytes = layout_.rowBytes;
    const std::uint32_t height = layout_.height;
    const std::uint8_t fill = columns_.fillByte;
    bool written = true;
    const auto take = [&](const ColumnBand& band) {
        for (std::uint32_t y = 0; y < height && written; ++y) {
            std::uint8_t* part = band.rows + std::size_t{y} * band.stride;
            if (fill != 0) Flip(part, band.partBytes, fill);
            // The test must follow the flip: only then is a part made wholly of fill all zeros.
            if (IsBlank(part, band.partBytes)) continue;
            // With rows of 1000 bytes, the part of row 3 in a band at offset 200 goes to 3200. The
            // product is taken in 64 bits, as a spool may pass 4 GiB.
            spool_->Seek(std::uint64_t{y} * rowBytes + band.rowOffset);
            written = spool_->Write(part, band.partBytes);
        }
        return written;
    };
    if (!ReadColumnBands(turned_, columns_, rowBytes, bandBytes_, take, error)) return false;
    // A failed write is noted in `written`, which also ends the loop over the rows; its message is
    // made here, from the spool's own error.
    if (!written) {
        error = "cannot write the turned picture in " + FolderText(folder_) + ": " +
                spool_->Error();
        return false;
    }
    return true;
}

bool SpooledColumns::ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) {
    // A band of no rows would divide by zero below.
    if (layout_.height == 0 || plan.rowsPerBand == 0) return true;
    if (!Spool(error)) return false;
    const std::size_t rowBytes = layout_.rowBytes;
    // Whole bands of the plan at a time, at least one.
    const std::uint64_t fits = std::max<std::uint64_t>(1, readBackBytes / rowBytes);
    // With rows of 1000 bytes and bands of 16, 4194 rows fit and are cut to 4192. With rows of 1
    // MiB only 4 fit, so one whole band of 16 is read instead. The picture's height caps both.
    const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        layout_.height, std::max<std::uint64_t>(plan.rowsPerBand, fits / plan.rowsPerBand *
                                                                      plan.rowsPerBand)));
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(std::size_t{rows} * rowBytes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for " + std::to_string(rows) + " rows of the turned picture";
        return false;
    }
    for (std::uint32_t top = 0; top < layout_.height; top += rows) {
        const std::uint32_t count = std::min(rows, layout_.height - top);
        const std::size_t bytes = std::size_t{count} * rowBytes;
        spool_->Seek(std::uint64_t{top} * rowBytes);
        // Blank parts at the end of the picture were never written: the spool ends early.
        const std::size_t got = spool_->Read(buffer.data(), bytes);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer.begin() + static_cast<std::ptrdiff_t>(bytes), std::uint8_t{0});
        // The zeros just filled in are flipped too, so parts that were never written come back as
        // the fill byte.
        if (columns_.fillByte != 0) Flip(buffer.data(), bytes, columns_.fillByte);
        for (std::uint32_t at = 0; at < count; at += plan.rowsPerBand) {
            const std::uint32_t n = std::min(plan.rowsPerBand, count - at);
            const RowBand band{top + at, n, buffer.data() + std::size_t{at} * rowBytes,
                               static_cast<std::ptrdiff_t>(rowBytes)};
            // A taker that stops early is no failure, so no error is set.
            if (!take(band)) return true;
        }
    }
    return true;
}

}  // namespace ingrconvert
