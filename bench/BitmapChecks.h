// Checks that a bitmap handed back by a read shows exactly the picture that went into the
// file. Each returns an empty string when it does, otherwise what differs first.
#ifndef QZ_BENCH_BITMAP_CHECKS_H
#define QZ_BENCH_BITMAP_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "BilevelImage.h"

namespace qzbench {

// A packed bitmap as the read hands it back: BITMAPINFOHEADER, palette, bottom-up rows.
struct DibView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t rowStride = 0;
    const std::uint8_t* pixels = nullptr;  // the bottom row
    // Row y counted from the top of the picture.
    const std::uint8_t* TopDownRow(std::int32_t y) const {
        return pixels + static_cast<std::size_t>(height - 1 - y) * rowStride;
    }
};

// Empty `error` and a view when `block` of `size` bytes holds a well-formed bitmap.
DibView ViewDib(const std::uint8_t* block, std::size_t size, std::string& error);

// 1 bit per pixel, the picture as it is, or turned a quarter turn clockwise (which a tiled
// file with scan-line orientation 1 asks for).
std::string CheckBilevel(const DibView& dib, const BilevelImage& picture);
std::string CheckBilevelTurnedClockwise(const DibView& dib, const BilevelImage& picture);
// 8 bits per pixel, black 0 and white 255.
std::string CheckBlackWhite8(const DibView& dib, const BilevelImage& picture);
// The generated grey and colour pictures.
std::string CheckGrey(const DibView& dib, std::uint32_t width, std::uint32_t lines);
std::string CheckColour(const DibView& dib, std::uint32_t width, std::uint32_t lines);

}  // namespace qzbench

#endif
