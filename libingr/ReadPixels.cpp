// ingr_get_layout, ingr_read_image and ingr_read_rows: stored lines, converted where the
// flags ask for it, written straight into the caller's rows. A line that needs neither a
// conversion nor a move is decoded in place; otherwise it passes through two line buffers
// (decoded, then converted), which are all the memory a read adds, but for a turned read's
// band of lines (LinePlacer).
#include "CallGuard.h"
#include "ErrorReport.h"
#include "ImageHandle.h"
#include "LineConversion.h"
#include "LinesOfImage.h"
#include "ReadLayout.h"
#include "ingr/ingr.h"

namespace qz::library {

namespace {

// Working memory of one read that isn't in place, obtained against the image's budget. An in-place
// read leaves both buffers empty.
struct LineBuffers {
    WorkBuffer<std::uint8_t> decoded;
    // Obtained when the layout asks for a conversion; without one the decoded line itself is what
    // gets placed.
    WorkBuffer<std::uint8_t> converted;
};

// Size of a line in the stored data type, whatever the read's flags ask for. ReadStoredLines uses
// it for the decoded buffer and for the placer.
std::size_t DecodedLineBytes(const RasterInfo& info) {
    LineShape shape;
    shape.dataTypeCode = info.traits->code;
    shape.width = info.header.pixelsPerLine;
    return LineBytes(shape);
}

// Reads stored lines [first, first + count) with `layout` into `buffer`, each line placed
// as the layout says (relative to line `first`).
ReadStatus ReadStoredLines(ingr_image& image, const ReadLayout& layout, std::uint32_t first,
                           std::uint32_t count, std::uint8_t* buffer, std::size_t stride) {
    // Has to come first: image.lines is used below on the strength of this having succeeded.
    if (const ReadStatus prepared = PrepareLines(image); prepared != ReadStatus::ok) {
        return prepared;
    }
    const RasterInfo& info = image.info;
    const std::uint32_t width = info.header.pixelsPerLine;
    // Both conditions are needed. A conversion changes the bytes of a line, and a placement other
    // than stored order changes where they go, so either one rules out decoding into the caller's
    // rows.
    const bool inPlace =
        layout.conversion == SampleConversion::none && IsStoredOrder(layout.placement);
    LineBuffers lines;
    if (!inPlace) {
        // Buffers are obtained before the first line is decoded, so running out of memory here
        // leaves the caller's rows untouched.
        if (!lines.decoded.Allocate(DecodedLineBytes(info), &image.workingMemory)) {
            return ReadStatus::outOfMemory;
        }
        // A converted line is the stored width wide: a row, or a turned column.
        if (layout.conversion != SampleConversion::none &&
            !lines.converted.Allocate(std::size_t{width} * layout.bands * layout.bytesPerSample,
                                      &image.workingMemory)) {
            return ReadStatus::outOfMemory;
        }
    }
    // The whole run goes down in one call, so a tiled image can serve the lines together instead
    // of one by one.
    if (inPlace) return image.lines->ReadLines(first, count, buffer, stride, image.damage);
    // The placer is told how many lines this read covers, not how many the image has, because it
    // places lines relative to the first one read.
    LinePlacer placer(layout, width, count, buffer, stride);
    if (!placer.Prepare(DecodedLineBytes(info), &image.workingMemory)) {
        return ReadStatus::outOfMemory;
    }
    for (std::uint32_t line = 0; line < count; ++line) {
        // A turned line is decoded or converted straight into its place in the band.
        std::uint8_t* const slot = placer.LineSlot(line);
        const bool converted = layout.conversion != SampleConversion::none;
        // Without a conversion, a slot takes the decoder's output directly. With one, the decoder
        // must write to the side buffer, since the slot is where the converted line belongs.
        std::uint8_t* const decoded = slot != nullptr && !converted ? slot : lines.decoded.Get();
        // Broken data doesn't stop the loop: damage is noted in image.damage and the status stays
        // ok. A status other than ok means the line could not be produced at all, for example for
        // want of memory.
        const ReadStatus status = image.lines->ReadLine(first + line, decoded, image.damage);
        if (status != ReadStatus::ok) return status;
        const std::uint8_t* pixels = decoded;
        if (converted) {
            std::uint8_t* const to = slot != nullptr ? slot : lines.converted.Get();
            ConvertLine(info, layout, width, pixels, to);
            pixels = to;
        }
        // Called for every line, also for one already lying in its slot, so the placer sees each
        // line once and in ascending order.
        placer.Place(line, pixels);
    }
    return ReadStatus::ok;
}

// Checks the caller's buffer against the layout before anything is written. Its true size can't be
// known here: the caller answers for the buffer covering `rows` rows `stride` apart.
ingr_status CheckBuffer(const ReadLayout& layout, std::uint32_t rows, const void* buffer,
                        std::size_t stride, ingr_error* error) {
    // Comes before the null check, so a read of no rows may pass a null buffer and any stride.
    if (rows == 0) return INGR_OK;
    if (buffer == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "buffer is null");
    if (stride < layout.rowBytes) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "stride %zu is below the %zu bytes of a row", stride, layout.rowBytes);
    }
    // The value isn't used further; what counts is whether the extent can be expressed in size_t,
    // since row addresses are computed from it.
    std::size_t extent;
    if (!BufferExtent(rows, stride, layout.rowBytes, extent)) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "%u rows %zu bytes apart do not fit in memory", rows, stride);
    }
    return INGR_OK;
}

// Turns a refusal of MakeReadLayout into the caller's error. Only the unknown bits are reported:
// flags 0x1b give 0x18, as the low three bits are known.
ingr_status FailLayout(ingr_error* error, ReadStatus status, unsigned flags) {
    if (status == ReadStatus::invalidArgument) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "unknown read flags 0x%x",
                    flags & ~knownReadFlags);
    }
    return Fail(error, StatusOf(status), nullptr, "a row of this image does not fit in memory");
}

}  // namespace

}  // namespace qz::library

using namespace qz::library;

extern "C" {

// Lets a caller size its buffer before reading. Every output pointer may be null, and on failure
// none of them is written. There is no ingr_error here, so the status alone tells what went wrong.
ingr_status ingr_get_layout(const ingr_image* image, unsigned flags, uint32_t* width,
                            uint32_t* height, uint32_t* bands, uint32_t* bytes_per_sample,
                            size_t* row_bytes) {
    if (image == nullptr) return INGR_INVALID_ARGUMENT;
    ReadLayout layout;
    const qz::ReadStatus status =
        MakeReadLayout(image->info, flags, image->info.header.pixelsPerLine,
                       image->info.header.numberOfLines, layout);
    if (status != qz::ReadStatus::ok) return StatusOf(status);
    if (width != nullptr) *width = layout.width;
    if (height != nullptr) *height = layout.height;
    if (bands != nullptr) *bands = layout.bands;
    if (bytes_per_sample != nullptr) *bytes_per_sample = layout.bytesPerSample;
    if (row_bytes != nullptr) *row_bytes = layout.rowBytes;
    return INGR_OK;
}

ingr_status ingr_read_image(ingr_image* image, void* buffer, size_t stride, unsigned flags,
                            ingr_error* error) {
    // Has to stand before the guarded part, which dereferences the image at once.
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    return Guarded(error, [&] {
        const qz::RasterInfo& info = image->info;
        // The number of stored lines, which isn't always the number of rows delivered. An image
        // 200 wide with 100 lines, given a quarter turn, delivers 200 rows: the buffer is checked
        // for layout.height = 200, while 100 lines are read.
        const uint32_t height = info.header.numberOfLines;
        ReadLayout layout;
        if (const auto status =
                MakeReadLayout(info, flags, info.header.pixelsPerLine, height, layout);
            status != qz::ReadStatus::ok) {
            return FailLayout(error, status, flags);
        }
        if (const ingr_status checked = CheckBuffer(layout, layout.height, buffer, stride, error);
            checked != INGR_OK) {
            return checked;
        }
        const qz::ReadStatus status =
            ReadStoredLines(*image, layout, 0, height, static_cast<std::uint8_t*>(buffer), stride);
        if (status != qz::ReadStatus::ok) return FailRead(error, status);
        return Succeed(error);
    });
}

ingr_status ingr_read_rows(ingr_image* image, uint32_t first_row, uint32_t row_count, void* buffer,
                           size_t stride, unsigned flags, ingr_error* error) {
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    // An upright read may turn the image, and then a delivered row draws on many stored lines, so
    // a range of rows would not match a range of lines.
    if ((flags & INGR_READ_UPRIGHT) != 0) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "rows are read in stored order: INGR_READ_UPRIGHT is for ingr_read_image");
    }
    return Guarded(error, [&] {
        const qz::RasterInfo& info = image->info;
        const uint32_t height = info.header.numberOfLines;
        // Written as a subtraction because first_row + row_count could wrap around. With 100
        // lines, first_row 90 and row_count 20, 20 > 10 refuses the read. first_row 100 with
        // row_count 0 passes as an empty read.
        if (first_row > height || row_count > height - first_row) {
            return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                        "rows %u to %u are not all within the %u lines", first_row,
                        first_row + row_count - 1, height);
        }
        ReadLayout layout;
        // row_count stands in for the image's height, so the layout describes just the rows asked
        // for.
        if (const auto status =
                MakeReadLayout(info, flags, info.header.pixelsPerLine, row_count, layout);
            status != qz::ReadStatus::ok) {
            return FailLayout(error, status, flags);
        }
        if (const ingr_status checked = CheckBuffer(layout, row_count, buffer, stride, error);
            checked != INGR_OK) {
            return checked;
        }
        const qz::ReadStatus status = ReadStoredLines(*image, layout, first_row, row_count,
                                                      static_cast<std::uint8_t*>(buffer), stride);
        if (status != qz::ReadStatus::ok) return FailRead(error, status);
        return Succeed(error);
    });
}

}  // extern "C"
