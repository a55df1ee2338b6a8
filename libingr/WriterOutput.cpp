/*
 * Moves coded bytes to the target in the order they were produced and counts in `written` those it
 * accepted; a refusal marks the writer failed.
 */
#include "WriterOutput.h"

#include "ErrorReport.h"

namespace qz::library {

ingr_status FailTarget(ingr_writer& writer, ingr_error* error) {
    writer.failed = true;
    const char* const reason = writer.target->Error();
    return Fail(error, INGR_CANNOT_WRITE, nullptr, "the output cannot be written: %s",
                reason[0] == 0 ? "no reason given" : reason);
}

ingr_status FlushPending(ingr_writer& writer, ingr_error* error) {
    if (writer.pending.empty()) return INGR_OK;
    if (!writer.target->Write(writer.pending.data(), writer.pending.size()))
        return FailTarget(writer, error);
    // Counted before clear(), which sets the size to 0.
    writer.written += writer.pending.size();
    writer.pending.clear();
    return INGR_OK;
}

ingr_status WriteThrough(ingr_writer& writer, const void* data, std::size_t size,
                         ingr_error* error) {
    // Pending bytes come earlier in the output, so they must go first.
    if (const ingr_status status = FlushPending(writer, error); status != INGR_OK) return status;
    if (!writer.target->Write(data, size)) return FailTarget(writer, error);
    writer.written += size;
    return INGR_OK;
}

}  // namespace qz::library
