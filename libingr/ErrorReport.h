// ingr_status and ingr_error from the reader's own outcomes: the one place where a
// ReadStatus or a header refusal becomes what the C interface reports.
#ifndef INGR_LIBRARY_ERROR_REPORT_H
#define INGR_LIBRARY_ERROR_REPORT_H

#include <cstdint>

#include "core/format/RasterInfo.h"
#include "core/format/ReadStatus.h"
#include "ingr/ingr.h"

namespace qz::library {

ingr_status StatusOf(ReadStatus status);

// Fills `error` (may be null) and returns `status`. `field` may be null; `format` is a
// printf format for the message.
#if defined(__MINGW32__)
// The C++ runtime's vsnprintf there is the C99 one, which takes %zu.
__attribute__((format(gnu_printf, 4, 5)))
#elif defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
ingr_status
Fail(ingr_error* error, ingr_status status, const char* field, const char* format, ...);

// A ReadStatus of a read (not a header refusal) with its usual message.
ingr_status FailRead(ingr_error* error, ReadStatus status);

// The refusal of a header, its message in the reader's words: what the header says and why
// that is not read, from the data type table, the header as read up to the refusal, the
// limits it was checked against and the size of the file. `tiled` when the refused type is
// a tile type.
ingr_status FailRefusal(ingr_error* error, const HeaderRefusal& refusal, bool tiled,
                        const RasterInfo& info, const HeaderLimits& limits, std::uint64_t fileSize);

// Clears `error` (may be null) after a call that succeeded.
ingr_status Succeed(ingr_error* error);

}  // namespace qz::library

#endif
