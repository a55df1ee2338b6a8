#include "ErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ingr/DataTypes.h"

namespace qz::library {

ingr_status StatusOf(ReadStatus status) {
    switch (status) {
        case ReadStatus::ok:
            return INGR_OK;
        case ReadStatus::notIngr:
            return INGR_NOT_INGR;
        case ReadStatus::unsupportedType:
            return INGR_UNSUPPORTED_TYPE;
        case ReadStatus::badHeader:
            return INGR_BAD_HEADER;
        case ReadStatus::notRegularFile:
            return INGR_NOT_REGULAR_FILE;
        case ReadStatus::cannotOpen:
            return INGR_CANNOT_OPEN;
        case ReadStatus::outOfMemory:
            return INGR_OUT_OF_MEMORY;
        case ReadStatus::overLimit:
            return INGR_OVER_LIMIT;
        case ReadStatus::invalidArgument:
            return INGR_INVALID_ARGUMENT;
    }
    return INGR_INVALID_ARGUMENT;
}

ingr_status Fail(ingr_error* error, ingr_status status, const char* field, const char* format,
                 ...) {
    if (error == nullptr) return status;
    *error = ingr_error{};
    error->status = status;
    if (field != nullptr) std::snprintf(error->field, sizeof error->field, "%s", field);
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error->message, sizeof error->message, format, arguments);
    va_end(arguments);
    return status;
}

ingr_status FailRead(ingr_error* error, ReadStatus status) {
    const ingr_status failed = StatusOf(status);
    return Fail(error, failed, nullptr, "%s", ingr_status_text(failed));
}

namespace {

// Why the library does not read files of `traits`' type (`tiled`: as the tiles of a tiled
// file); null when it reads them and says no more than that.
const char* NotReadBecause(const DataTypeTraits& traits, bool tiled) {
    if (traits.notReadBecause != nullptr) return traits.notReadBecause;
    return tiled ? nullptr : traits.untiledNotReadBecause;
}

}  // namespace

ingr_status FailRefusal(ingr_error* error, const HeaderRefusal& refusal, bool tiled) {
    const ingr_status status = StatusOf(refusal.status);
    const char* field = refusal.field != nullptr ? refusal.field : "";
    switch (refusal.status) {
        case ReadStatus::unsupportedType: {
            const DataTypeTraits* traits = FindDataType(refusal.dataTypeCode);
            const char* what = tiled ? "tile data type" : "data type";
            const char* because = traits == nullptr ? nullptr : NotReadBecause(*traits, tiled);
            const ingr_status failed =
                traits == nullptr ? Fail(error, status, refusal.field, "%s %u is not a known one",
                                         what, unsigned{refusal.dataTypeCode})
                : because != nullptr
                    ? Fail(error, status, refusal.field, "%s %u (%s) is not read: %s", what,
                           unsigned{traits->code}, traits->name, because)
                    : Fail(error, status, refusal.field, "%s %u (%s) is not read here", what,
                           unsigned{traits->code}, traits->name);
            if (error != nullptr) error->data_type = refusal.dataTypeCode;
            return failed;
        }
        case ReadStatus::badHeader:
            return Fail(error, status, refusal.field, "the header field %s cannot be right", field);
        case ReadStatus::overLimit:
            return Fail(error, status, refusal.field,
                        "the header field %s is over the limits set at open", field);
        case ReadStatus::notIngr:
            return Fail(error, status, refusal.field, "not an Intergraph raster file");
        default:
            return FailRead(error, refusal.status);
    }
}

ingr_status Succeed(ingr_error* error) {
    if (error != nullptr) *error = ingr_error{};
    return INGR_OK;
}

}  // namespace qz::library
