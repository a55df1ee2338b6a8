/*
 * Serves an opened image to the format writers in two ways: upright or stored rows in bands, or,
 * for a picture stored by columns, the stored lines themselves. Columns says whether the second
 * way is open and how long a line is; ReadStoredLines then reads with the same flags, so the sizes
 * agree.
 */
#include "LibrarySource.h"

#include "RowBands.h"

namespace ingrconvert {

namespace {

// Orientations 0 to 3 store the picture's columns as lines.
constexpr std::uint8_t lastColumnOrientation = 3;

}  // namespace

LibrarySource::LibrarySource(const LibraryImage& image, const PictureLayout& layout)
    : image_(image) {
    layout_ = layout;
}

bool LibrarySource::ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) {
    return ReadRowBands(image_, layout_, plan, take, error);
}

// Nothing means that the caller has to use ReadBands: the layout is as stored, the lines are
// already rows, or the library gives no line size.
std::optional<StoredColumns> LibrarySource::Columns() const {
    const std::uint8_t orientation = image_.Info().orientation;
    if (!layout_.upright || orientation > lastColumnOrientation) return std::nullopt;
    std::size_t lineBytes = 0;
    if (ingr_get_layout(image_.Handle(), layout_.readFlags, nullptr, nullptr, nullptr, nullptr,
                        &lineBytes) != INGR_OK ||
        lineBytes == 0) {
        return std::nullopt;
    }
    // The fill value in every sample: packed bits of 0 or 1, bytes, or 16-bit values.
    const std::uint32_t fill = ingr_get_fill_value(image_.Handle(), nullptr);
    // One byte must stand for the whole fill value, so a 16-bit value fits only when its two bytes
    // are equal: 0xFFFF gives 0xFF, while 0x0100 leaves 0, as do other sample sizes.
    std::uint8_t fillByte = 0;
    if (layout_.bitsPerSample == 1) {
        fillByte = fill != 0 ? 0xFF : 0x00;
    } else if (fill <= 0xFF && layout_.bitsPerSample == 8) {
        fillByte = static_cast<std::uint8_t>(fill);
    } else if (layout_.bitsPerSample == 16 && fill <= 0xFFFF && (fill & 0xFF) == fill >> 8) {
        fillByte = static_cast<std::uint8_t>(fill);
    }
    return StoredColumns{orientation, lineBytes, fillByte};
}

bool LibrarySource::ReadStoredLines(std::uint32_t first, std::uint32_t count, std::uint8_t* lines,
                                    std::size_t stride, std::string& error) {
    ingr_error failure{};
    if (ingr_read_rows(image_.Handle(), first, count, lines, stride, layout_.readFlags, &failure) !=
        INGR_OK) {
        // The message names the last row inclusively: first 10 and count 5 read "rows 10 to 14".
        error = "cannot read rows " + std::to_string(first) + " to " +
                std::to_string(first + count - 1) + ": " + RefusalText(failure);
        return false;
    }
    return true;
}

}  // namespace ingrconvert
