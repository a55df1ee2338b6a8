/*
 * Reads a packed bitmap block through a DibView and compares it with the expected picture. The
 * view points into the caller's block, which must outlive it, and its pixels pointer stays null
 * when ViewDib reports an error, so that error has to be looked at before any check is called.
 * Each check compares the shape first, because its loops index the bitmap by the picture's size,
 * then walks the rows from the top and stops at the first difference. Pixel values are compared as
 * stored; palette entries are skipped.
 */
#include "BitmapChecks.h"

#include <cstring>
#include <vector>

#include "TestPictures.h"

namespace qzbench {

namespace {

// Assembling the value from single bytes makes it independent of the host's byte order and of the
// alignment of p.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Where(const char* what, std::int64_t x, std::int64_t y) {
    return std::string(what) + " differs at x " + std::to_string(x) + ", y " + std::to_string(y);
}

std::string CheckShape(const DibView& dib, std::int32_t width, std::int32_t height,
                       std::uint16_t bitCount) {
    if (dib.width == width && dib.height == height && dib.bitCount == bitCount) return {};
    return "bitmap is " + std::to_string(dib.width) + " x " + std::to_string(dib.height) + " at " +
           std::to_string(dib.bitCount) + " bits, want " + std::to_string(width) + " x " +
           std::to_string(height) + " at " + std::to_string(bitCount);
}

bool Bit(const std::uint8_t* row, std::int32_t x) {
    return (row[static_cast<std::size_t>(x) / 8] & (0x80u >> (x % 8))) != 0;
}

}  // namespace

DibView ViewDib(const std::uint8_t* block, std::size_t size, std::string& error) {
    DibView view;
    // The size test comes first so that the header fields are read only from a block that holds
    // all 40 bytes.
    if (size < 40 || Le32(block) != 40) {
        error = "no BITMAPINFOHEADER";
        return view;
    }
    view.width = static_cast<std::int32_t>(Le32(block + 4));
    view.height = static_cast<std::int32_t>(Le32(block + 8));
    view.bitCount = static_cast<std::uint16_t>(block[14] | block[15] << 8);
    // The palette length follows from the bit depth alone, at 4 bytes an entry: pixels start at
    // byte 48 for 1 bit, 1064 for 8 bits and 40 for other depths.
    const std::size_t palette = view.bitCount == 1 ? 2 : view.bitCount == 8 ? 256 : 0;
    // Rows are padded to a multiple of 4 bytes: 13 pixels at 1 bit take 4 bytes, 5 pixels at 24
    // bits take 16.
    view.rowStride = (static_cast<std::uint32_t>(view.width) * view.bitCount + 31) / 32 * 4;
    const std::size_t offset = 40 + 4 * palette;
    // Negative sizes are refused before the casts to size_t, which would turn them into huge
    // values. This also rejects top-down bitmaps, which a DIB marks with a negative height.
    if (view.width < 0 || view.height < 0 ||
        offset + static_cast<std::size_t>(view.rowStride) * static_cast<std::size_t>(view.height) >
            size) {
        error = "bitmap block too small for its header";
        return view;
    }
    view.pixels = block + offset;
    return view;
}

std::string CheckBilevel(const DibView& dib, const BilevelImage& picture) {
    std::string error = CheckShape(dib, picture.Width(), picture.Height(), 1);
    if (!error.empty()) return error;
    // A width of 13 gives 1 whole byte for memcmp and leaves pixels 8 to 12 to the bit loop, so
    // padding bits cannot cause a mismatch.
    const std::size_t wholeBytes = static_cast<std::size_t>(picture.Width()) / 8;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* have = dib.TopDownRow(y);
        const std::uint8_t* want = picture.Row(y);
        bool same = std::memcmp(have, want, wholeBytes) == 0;
        // Only the picture's own bits of the last byte count.
        for (std::int32_t x = static_cast<std::int32_t>(wholeBytes * 8);
             same && x < picture.Width(); ++x) {
            same = Bit(have, x) == Bit(want, x);
        }
        // The comparison works on the row as a whole, so x is reported as 0 wherever in the row
        // the difference lies.
        if (!same) return Where("1-bit row", 0, y);
    }
    return {};
}

std::string CheckBilevelTurnedClockwise(const DibView& dib, const BilevelImage& picture) {
    const std::int32_t w = picture.Width(), h = picture.Height();
    // Width and height change places. For a picture 3 wide and 2 high, the turned bitmap's top
    // left pixel must be the picture's pixel (0, 1), its bottom left.
    std::string error = CheckShape(dib, h, w, 1);
    if (!error.empty()) return error;
    // Turned clockwise, line r from the top, pixel k from the left, is the picture's column r
    // read from the bottom line upward.
    for (std::int32_t r = 0; r < w; ++r) {
        const std::uint8_t* have = dib.TopDownRow(r);
        for (std::int32_t k = 0; k < h; ++k) {
            if (Bit(have, k) != picture.Pixel(r, h - 1 - k)) return Where("turned pixel", k, r);
        }
    }
    return {};
}

std::string CheckBlackWhite8(const DibView& dib, const BilevelImage& picture) {
    std::string error = CheckShape(dib, picture.Width(), picture.Height(), 8);
    if (!error.empty()) return error;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* have = dib.TopDownRow(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            // The match is exact, so an intermediate grey counts as a difference too.
            if (have[x] != (picture.Pixel(x, y) ? 0 : 255)) return Where("8-bit pixel", x, y);
        }
    }
    return {};
}

std::string CheckGrey(const DibView& dib, std::uint32_t width, std::uint32_t lines) {
    std::string error =
        CheckShape(dib, static_cast<std::int32_t>(width), static_cast<std::int32_t>(lines), 8);
    if (!error.empty()) return error;
    std::vector<std::uint8_t> want(width);
    for (std::uint32_t y = 0; y < lines; ++y) {
        // The expected line is generated again from y and width, so no copy of the picture is
        // needed; only width bytes are compared, which leaves out the row padding.
        MakeGreyLine(y, width, want.data());
        if (std::memcmp(dib.TopDownRow(static_cast<std::int32_t>(y)), want.data(), width) != 0) {
            return Where("grey row", 0, y);
        }
    }
    return {};
}

std::string CheckColour(const DibView& dib, std::uint32_t width, std::uint32_t lines) {
    std::string error =
        CheckShape(dib, static_cast<std::int32_t>(width), static_cast<std::int32_t>(lines), 24);
    if (!error.empty()) return error;
    std::vector<std::uint8_t> red(width), green(width), blue(width);
    for (std::uint32_t y = 0; y < lines; ++y) {
        MakeColourLine(y, width, red.data(), green.data(), blue.data());
        const std::uint8_t* have = dib.TopDownRow(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            // The generator fills one array per colour, while a 24-bit bitmap stores blue, green,
            // red for each pixel: pixel 2 occupies bytes 6, 7 and 8.
            if (have[3 * x] != blue[x] || have[3 * x + 1] != green[x] ||
                have[3 * x + 2] != red[x]) {
                return Where("colour pixel", x, y);
            }
        }
    }
    return {};
}

}  // namespace qzbench
