/*
 * Generates repeatable test pictures and runs them through the ingr writer into a growable memory
 * buffer. WriteToMemory gives the writer three callbacks whose context is a MemoryOutput, feeds it
 * rows in batches, finishes it and returns the collected bytes. Row sizes everywhere come from
 * RowBytes, so the rows TestRows lays out match the stride passed to the writer.
 */
#include "WriterHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ingrtest {

namespace {

int WriteBytes(void* context, const void* data, size_t size) {
    auto* output = static_cast<MemoryOutput*>(context);
    // A count of 2 lets two writes through, reaches 0 and stays there, so every later write is
    // refused and counted; a negative count is never decremented and never refuses.
    if (output->failAfterWrites == 0) {
        ++output->refusedWrites;
        return 1;
    }
    if (output->failAfterWrites > 0) --output->failAfterWrites;
    // The buffer only grows: after a seek back to 4 in 10 bytes, writing 2 overwrites in place and
    // the size stays 10.
    if (output->bytes.size() < output->position + size)
        output->bytes.resize(output->position + size);
    std::memcpy(output->bytes.data() + output->position, data, size);
    output->position += size;
    return 0;
}

int SeekTo(void* context, uint64_t offset) {
    static_cast<MemoryOutput*>(context)->position = static_cast<std::size_t>(offset);
    return 0;
}

int Finish(void* context) {
    static_cast<MemoryOutput*>(context)->finished = true;
    return 0;
}

std::uint32_t BytesPerPixel(std::uint32_t dataType) {
    switch (dataType) {
        case 3:
            return 2;
        case 4:
        case 5:
            return 4;
        case 6:
            return 8;
        case 27:
        case 28:
        case 31:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

// The result points at this object, so it must neither move nor die while a writer uses the
// callbacks.
ingr_write_callbacks MemoryOutput::Callbacks() {
    return ingr_write_callbacks{this, WriteBytes, SeekTo, Finish};
}

std::size_t RowBytes(std::uint32_t dataType, std::uint32_t width) {
    return std::size_t{width} * BytesPerPixel(dataType);
}

Bytes TestRows(std::uint32_t dataType, std::uint32_t width, std::uint32_t height,
               std::uint32_t seed) {
    const std::size_t rowBytes = RowBytes(dataType, width);
    Bytes rows(rowBytes * height);
    std::uint32_t state = seed * 2654435761u + 1;
    const auto next = [&] {
        // Unsigned wraparound keeps the sequence identical for a given seed; the top byte is taken
        // because the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    const bool bilevel = dataType == 9 || dataType == 24;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + y * rowBytes;
        if (bilevel) {
            // Strokes of varying width that drift from line to line, a solid band, and
            // a few lone pixels: every mode of Group 4 and runs of every length.
            for (std::uint32_t x = 0; x < width; ++x) {
                // Row 0 has period 7 with pixels 0 and 1 set; row 10 has period 17 with three set.
                const std::uint32_t phase = (x + y / 3) % (7 + y % 11);
                row[x] = phase < 2 + y % 3 ? 1 : 0;
                if (y % 17 == 5) row[x] = x > width / 4 ? 1 : 0;
                // Flips about 3 pixels in 256, in the solid band rows too, since it runs last.
                if (next() < 3) row[x] ^= 1;
            }
        } else if (BytesPerPixel(dataType) <= 3) {
            // Runs of equal bytes beside stretches of changing ones.
            for (std::size_t i = 0; i < rowBytes; ++i) {
                // In row 1, bytes 18 to 26 form a run of 13 + 2 = 15, while bytes 0 to 17 are
                // noise.
                const bool inRun = (i / 9 + y) % 3 == 0;
                row[i] = static_cast<std::uint8_t>(inRun ? (y * 13 + i / 9) : next());
            }
        } else {
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(next());
        }
    }
    return rows;
}

Bytes PackRows(const Bytes& rows, std::uint32_t width, std::uint32_t height) {
    // Rounds up, so width 10 takes 2 bytes a row and the unused low bits stay 0.
    const std::size_t packedBytes = (std::size_t{width} + 7) / 8;
    Bytes packed(packedBytes * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if (rows[std::size_t{y} * width + x] != 0)
                packed[y * packedBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return packed;
}

Bytes WriteToMemory(const ingr_picture& picture, const Bytes& rows, std::uint32_t rowsPerCall) {
    MemoryOutput output;
    const ingr_write_callbacks callbacks = output.Callbacks();
    ingr_writer* writer = nullptr;
    ingr_error error{};
    if (ingr_create_callbacks(&callbacks, &picture, &writer, &error) != INGR_OK) {
        ADD_FAILURE() << "create: " << error.message;
        return {};
    }
    const std::uint32_t type = picture.data_type == 65 ? picture.tile_type : picture.data_type;
    const std::size_t rowBytes = RowBytes(type, picture.width);
    for (std::uint32_t y = 0; y < picture.height; y += rowsPerCall) {
        // The last batch may be shorter: 20 rows by 7 go as 7, 7 and 6. rowsPerCall must be above
        // 0, or y would never advance.
        const std::uint32_t count = std::min(rowsPerCall, picture.height - y);
        if (ingr_write_rows(writer, count, rows.data() + y * rowBytes, rowBytes, 0, &error) !=
            INGR_OK) {
            ADD_FAILURE() << "rows at " << y << ": " << error.message;
            ingr_abandon(writer);
            return {};
        }
    }
    if (ingr_finish(writer, &error) != INGR_OK) {
        ADD_FAILURE() << "finish: " << error.message;
        return {};
    }
    EXPECT_TRUE(output.finished);
    return output.bytes;
}

}  // namespace ingrtest
