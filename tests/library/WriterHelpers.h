// What the writer's tests share: an output in memory behind the writer's callbacks, whole
// pictures written through it, and test pictures of every data type with runs, edges and
// noise in them, in the layout of the library's rows.
#ifndef INGR_TESTS_WRITER_HELPERS_H
#define INGR_TESTS_WRITER_HELPERS_H

#include <cstdint>
#include <vector>

#include "LibraryHelpers.h"
#include "ingr/ingr.h"

namespace ingrtest {

// Bytes written through callbacks, with seeks.
struct MemoryOutput {
    Bytes bytes;
    std::size_t position = 0;
    bool finished = false;
    int failAfterWrites = -1;  // >= 0: the write callback fails after this many writes
    int refusedWrites = 0;     // writes the callback failed
    ingr_write_callbacks Callbacks();
};

// The stored rows of a test picture of `dataType` (the samples' type: the tile type of a
// tiled file), `RowBytes` each; bilevel as bytes 0 and 1.
Bytes TestRows(std::uint32_t dataType, std::uint32_t width, std::uint32_t height,
               std::uint32_t seed = 1);
std::size_t RowBytes(std::uint32_t dataType, std::uint32_t width);

// Writes `rows` (all of them, in calls of `rowsPerCall`) through callbacks and finishes;
// fails the test and returns nothing on a failure.
Bytes WriteToMemory(const ingr_picture& picture, const Bytes& rows, std::uint32_t rowsPerCall = 7);

// Packs bilevel byte rows 8 pixels to a byte, first in the top bit.
Bytes PackRows(const Bytes& rows, std::uint32_t width, std::uint32_t height);

}  // namespace ingrtest

#endif
