/*
 * Turns the reader's outcomes into the status a C caller receives and, when the caller passed an
 * error struct, into a field name and a message. The failure paths end in Fail, which fills the
 * struct and hands the status back, so a caller can return its result directly. FailRefusal
 * chooses by the refusal's status and leaves bad headers and exceeded limits to helpers that
 * choose their wording by field name. A null error struct loses only the text, not the status.
 */
#include "ErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/format/DataTypes.h"
#include "core/format/IngrTileDirectory.h"

namespace qz::library {

// Each ReadStatus has its own case and there is no default, so compiler warnings can show a new
// enumerator that lacks one.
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
    // Reached only by a value outside the cases above.
    return INGR_INVALID_ARGUMENT;
}

// The struct is cleared before the field and message are written, so nothing of an earlier failure
// remains. For the same reason `field` and the format arguments must not point into `error`, and a
// caller that sets further members must do so after this call.
ingr_status Fail(ingr_error* error, ingr_status status, const char* field, const char* format,
                 ...) {
    // Returns before the variable arguments are touched; they have still been evaluated by the
    // caller.
    if (error == nullptr) return status;
    *error = ingr_error{};
    error->status = status;
    // Copied through "%s" and cut to the array's size; a null field leaves the empty text from the
    // clearing above.
    if (field != nullptr) std::snprintf(error->field, sizeof error->field, "%s", field);
    std::va_list arguments;
    va_start(arguments, format);
    // Cuts a message that is too long and still terminates it.
    std::vsnprintf(error->message, sizeof error->message, format, arguments);
    va_end(arguments);
    return status;
}

// The status text goes in as an argument of "%s", not as the format, so a percent sign in it would
// be printed as it stands.
ingr_status FailRead(ingr_error* error, ReadStatus status) {
    const ingr_status failed = StatusOf(status);
    return Fail(error, failed, nullptr, "%s", ingr_status_text(failed));
}

namespace {

// A count for a message: "2^20" for a power of two from 1024 up, which is how limits are
// set and how hostile headers tend to look, otherwise the number itself.
std::string CountText(std::uint64_t value) {
    // value & (value - 1) clears the lowest set bit, so it is 0 just for a single-bit value (or 0,
    // which the first test keeps out, as the loop below would not end on it). 4096 gives "2^12";
    // 4095 and 512 are printed as they are.
    if (value >= 1024 && (value & (value - 1)) == 0) {
        int power = 0;
        while ((value >> power) != 1) ++power;
        return "2^" + std::to_string(power);
    }
    return std::to_string(value);
}

// Compares the text, not the pointers. A refusal without a field matches no name and so gets the
// general message of the helper that asks.
bool FieldIs(const HeaderRefusal& refusal, const char* name) {
    return refusal.field != nullptr && std::strcmp(refusal.field, name) == 0;
}

// The names compared here must be spelled as the header check spells them; one that matches none
// falls to the last line. The strings made for the arguments live until the full call expression
// ends, so their c_str() pointers hold while Fail formats them.
ingr_status FailBadHeader(ingr_error* error, const HeaderRefusal& refusal, const RasterInfo& info,
                          std::uint64_t fileSize) {
    const ingr_status status = INGR_BAD_HEADER;
    const char* field = refusal.field;
    if (FieldIs(refusal, "wordsToFollow")) {
        return Fail(error, status, field, "the file ends inside its header (%s of %s bytes)",
                    std::to_string(fileSize).c_str(), std::to_string(info.dataOffset).c_str());
    }
    if (FieldIs(refusal, "pixelsPerLine")) {
        const std::uint32_t width = info.header.pixelsPerLine;
        // Zero gets a sentence of its own; another width is shown by CountText, so 2147483648
        // reads "2^31".
        return width == 0 ? Fail(error, status, field, "the header says its lines have no pixels")
                          : Fail(error, status, field,
                                 "the header says %s pixels per line, which cannot be right",
                                 CountText(width).c_str());
    }
    if (FieldIs(refusal, "numberOfLines")) {
        const std::uint32_t lines = info.header.numberOfLines;
        return lines == 0
                   ? Fail(error, status, field, "the header says the image has no lines")
                   : Fail(error, status, field, "the header says %s lines, which cannot be right",
                          CountText(lines).c_str());
    }
    if (FieldIs(refusal, "tileDirectory")) {
        // The comparison keeps the unsigned subtraction from wrapping: with the data at 1024, a
        // file of 1100 bytes holds 76 bytes of the directory, and one of 1000 bytes holds 0.
        const std::uint64_t held = fileSize > info.dataOffset ? fileSize - info.dataOffset : 0;
        return Fail(error, status, field,
                    "the file ends inside its tile directory (%s of its %zu bytes are there)",
                    std::to_string(held).c_str(), tileDirectorySize);
    }
    if (FieldIs(refusal, "tileSize")) {
        return Fail(error, status, field,
                    "the tile directory gives a tile size that cannot be right (0, or more than "
                    "65536 pixels)");
    }
    return Fail(error, status, field, "a value in the header cannot be right");
}

// Width and height are told apart by field name; a refusal for any other field is reported as one
// for the image's bytes, with maxImageBytes as the limit.
ingr_status FailOverLimit(ingr_error* error, const HeaderRefusal& refusal, const RasterInfo& info,
                          const HeaderLimits& limits) {
    const ingr_status status = INGR_OVER_LIMIT;
    const char* field = refusal.field;
    if (FieldIs(refusal, "pixelsPerLine")) {
        return Fail(error, status, field,
                    "the header says %s pixels per line, more than this reader takes (limit %s)",
                    CountText(info.header.pixelsPerLine).c_str(),
                    CountText(limits.maxWidth).c_str());
    }
    if (FieldIs(refusal, "numberOfLines")) {
        return Fail(error, status, field,
                    "the header says %s lines, more than this reader takes (limit %s)",
                    CountText(info.header.numberOfLines).c_str(),
                    CountText(limits.maxHeight).c_str());
    }
    // The image's bytes: its size may not even fit in 64 bits (storedImageBytes is then 0).
    const std::string size = std::to_string(info.header.pixelsPerLine) + " x " +
                             std::to_string(info.header.numberOfLines) + " pixels";
    // Printing this 0 would claim an image of 0 bytes is too large, so the message gives only the
    // dimensions.
    if (info.storedImageBytes == 0) {
        return Fail(error, status, field,
                    "the header asks for an image of %s, more bytes than this reader takes "
                    "(limit %s bytes)",
                    size.c_str(), CountText(limits.maxImageBytes).c_str());
    }
    return Fail(error, status, field,
                "the header asks for an image of %s, %s bytes, more than this reader takes "
                "(limit %s bytes)",
                size.c_str(), CountText(info.storedImageBytes).c_str(),
                CountText(limits.maxImageBytes).c_str());
}

// Why the library does not read files of `traits`' type (`tiled`: as the tiles of a tiled
// file); null when it reads them and says no more than that.
const char* NotReadBecause(const DataTypeTraits& traits, bool tiled) {
    // A reason that holds for the type in general comes before the one that applies only outside
    // tiles.
    if (traits.notReadBecause != nullptr) return traits.notReadBecause;
    return tiled ? nullptr : traits.untiledNotReadBecause;
}

}  // namespace

ingr_status FailRefusal(ingr_error* error, const HeaderRefusal& refusal, bool tiled,
                        const RasterInfo& info, const HeaderLimits& limits,
                        std::uint64_t fileSize) {
    const ingr_status status = StatusOf(refusal.status);
    switch (refusal.status) {
        case ReadStatus::unsupportedType: {
            // Null when the table has no such code; the table entry must not be used before that
            // is tested.
            const DataTypeTraits* traits = FindDataType(refusal.dataTypeCode);
            const char* what = tiled ? "tile data type" : "data type";
            const char* because = traits == nullptr ? nullptr : NotReadBecause(*traits, tiled);
            // Three outcomes: a code not in the table, a known type with a stated reason, and a
            // known type without one. Only the first prints the code from the refusal, as there is
            // no entry to take a name from.
            const ingr_status failed =
                traits == nullptr ? Fail(error, status, refusal.field, "%s %u is not a known one",
                                         what, unsigned{refusal.dataTypeCode})
                : because != nullptr
                    ? Fail(error, status, refusal.field, "%s %u (%s) is not read: %s", what,
                           unsigned{traits->code}, traits->name, because)
                    : Fail(error, status, refusal.field, "%s %u (%s) is not read here", what,
                           unsigned{traits->code}, traits->name);
            // Must follow Fail, which clears the whole struct and would wipe the code.
            if (error != nullptr) error->data_type = refusal.dataTypeCode;
            return failed;
        }
        case ReadStatus::badHeader:
            return FailBadHeader(error, refusal, info, fileSize);
        case ReadStatus::overLimit:
            return FailOverLimit(error, refusal, info, limits);
        case ReadStatus::notIngr:
            return Fail(error, status, refusal.field, "not an Intergraph raster file");
        // The other statuses get the standard text for their status, and the refusal's field is
        // not passed on.
        default:
            return FailRead(error, refusal.status);
    }
}

// Overwrites the whole struct, so a caller that reuses it does not see the message of an earlier
// failure.
ingr_status Succeed(ingr_error* error) {
    if (error != nullptr) *error = ingr_error{};
    return INGR_OK;
}

}  // namespace qz::library
