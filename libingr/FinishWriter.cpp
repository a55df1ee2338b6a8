// ingr_finish and ingr_abandon: the last Group 4 bits and the tile directory written, the
// target committed (a file put in place), the writer freed.
#include <memory>

#include "CallGuard.h"
#include "ErrorReport.h"
#include "WriterHandle.h"
#include "WriterOutput.h"

namespace qz::library {

namespace {

// The order matters: coded bits, pending bytes, directory, then commit. A return before the commit
// leaves the target uncommitted.
ingr_status Complete(ingr_writer& writer, ingr_error* error) {
    const WriterShape& shape = writer.shape;
    if (writer.failed)
        return Fail(error, INGR_CANNOT_WRITE, nullptr,
                    "the writer failed before; the file is not complete");
    // When tiles were given instead of rows, rowsWritten is no measure of completeness and is not
    // checked.
    const bool inTiles = shape.tiled && !writer.gotRows;
    if (!inTiles && writer.rowsWritten < shape.height)
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "only %u of %u rows were written",
                    writer.rowsWritten, shape.height);
    // Appends the coder's last bits to `pending`, so it has to come before the flush.
    if (writer.group4 != nullptr) writer.group4->Finish(writer.pending);
    if (const ingr_status status = FlushPending(writer, error); status != INGR_OK) return status;
    if (shape.tiled) {
        WorkBytes directory = writer.NoBytes();
        BuildTileDirectory(shape.traits->code, shape.tileSize, writer.records, directory);
        // The directory goes back to the start of the data, written last because it is built from
        // the records gathered for the tiles.
        if (!writer.target->Seek(writer.dataOffset)) return FailTarget(writer, error);
        if (!writer.target->Write(directory.data(), directory.size()))
            return FailTarget(writer, error);
    }
    if (!writer.target->Commit()) return FailTarget(writer, error);
    return Succeed(error);
}

}  // namespace

}  // namespace qz::library

extern "C" {

ingr_status ingr_finish(ingr_writer* writer, ingr_error* error) {
    if (writer == nullptr)
        return qz::library::Fail(error, INGR_INVALID_ARGUMENT, nullptr, "writer is null");
    // Frees the writer on success and on failure alike, so the caller must not use or abandon it
    // afterwards.
    const qz::library::CountedPtr<ingr_writer> owned(writer);
    return qz::library::Guarded(error, [&] { return qz::library::Complete(*owned, error); });
}

// Frees the writer without calling Commit; null is allowed.
void ingr_abandon(ingr_writer* writer) {
    if (writer != nullptr) qz::library::CountedDelete{}(writer);
}

}  // extern "C"
