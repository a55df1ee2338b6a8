/*
 * Draws and cuts up packed two-colour pictures. Rectangles, lines, rings and hatching are all
 * broken down into horizontal runs that end in FillSpan, which does the clipping, so the shape
 * code may pass coordinates outside the image. Crop bypasses that path and moves whole bytes for
 * speed. SetPixel, FillSpan and Crop leave the unused bits after the last pixel of a row at zero,
 * and IsAllWhite relies on this.
 */
#include "BilevelImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qzbench {

// The stride rounds up to whole bytes, so a width of 13 takes 2. bits_ is sized from stride_,
// which must therefore stay declared before it.
BilevelImage::BilevelImage(std::int32_t width, std::int32_t height)
    : width_(width),
      height_(height),
      stride_((static_cast<std::size_t>(width) + 7) / 8),
      bits_(stride_ * static_cast<std::size_t>(height), 0) {}

bool BilevelImage::Pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const std::uint8_t byte = Row(y)[static_cast<std::size_t>(x) / 8];
    return (byte & (0x80u >> (x % 8))) != 0;
}

void BilevelImage::SetPixel(std::int32_t x, std::int32_t y, bool black) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t& byte = Row(y)[static_cast<std::size_t>(x) / 8];
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
    byte = static_cast<std::uint8_t>(black ? byte | mask : byte & ~mask);
}

// For x0 = 3 and x1 = 21 the loops set pixels 3 to 7 and 20 down to 16, leaving 8 to 16 as one
// whole byte for memset. A run inside a single byte is used up by the loops, and memset is
// skipped.
void BilevelImage::FillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, bool black) {
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (x0 >= x1) return;
    std::uint8_t* row = Row(y);
    // Head and tail bits one at a time, whole bytes between them with one fill.
    while (x0 < x1 && x0 % 8 != 0) SetPixel(x0++, y, black);
    while (x1 > x0 && x1 % 8 != 0) SetPixel(--x1, y, black);
    if (x0 < x1) {
        std::memset(row + x0 / 8, black ? 0xFF : 0x00, static_cast<std::size_t>(x1 - x0) / 8);
    }
}

void BilevelImage::FillRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            bool black) {
    for (std::int32_t y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
        FillSpan(y, x0, x1, black);
    }
}

void BilevelImage::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t thickness) {
    const std::int32_t dx = x1 - x0;
    const std::int32_t dy = y1 - y0;
    // One step per pixel along the longer axis leaves no gaps. Equal end points give 0 steps, so t
    // is forced to 0 instead of dividing by zero, and one bar is drawn.
    const std::int32_t steps = std::max(std::abs(dx), std::abs(dy));
    const std::int32_t half = thickness / 2;
    const bool mostlyHorizontal = std::abs(dx) >= std::abs(dy);
    for (std::int32_t i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        const auto x = static_cast<std::int32_t>(std::lround(x0 + t * dx));
        const auto y = static_cast<std::int32_t>(std::lround(y0 + t * dy));
        // The pen is a short bar across the main direction of the stroke.
        if (mostlyHorizontal) {
            FillRect(x, y - half, x + 1, y - half + thickness);
        } else {
            FillSpan(y, x - half, x - half + thickness);
        }
    }
}

void BilevelImage::DrawRing(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                            std::int32_t thickness) {
    const double outer = radius + thickness / 2.0;
    // Radius 10 and thickness 4 give outer 12 and inner 8; the middle row then gets 4 pixels on
    // each side, at distances 9 to 12. A thickness above twice the radius clamps inner to 0 and
    // fills the disc.
    const double inner = std::max(0.0, outer - thickness);
    const auto reach = static_cast<std::int32_t>(std::ceil(outer));
    for (std::int32_t dy = -reach; dy <= reach; ++dy) {
        const double yy = static_cast<double>(dy) * dy;
        // reach is rounded up, so the end rows can lie outside the circle; skipping them keeps the
        // square root's argument from going negative.
        if (yy > outer * outer) continue;
        const auto xo = static_cast<std::int32_t>(std::sqrt(outer * outer - yy));
        if (yy >= inner * inner) {
            FillSpan(cy + dy, cx - xo, cx + xo + 1);
            continue;
        }
        const auto xi = static_cast<std::int32_t>(std::sqrt(inner * inner - yy));
        FillSpan(cy + dy, cx - xo, cx - xi);
        FillSpan(cy + dy, cx + xi + 1, cx + xo + 1);
    }
}

void BilevelImage::Hatch(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         std::int32_t spacing, std::int32_t thickness) {
    // Each row's first stroke begins at or left of x0. With x0 = 10, y = 3 and spacing 8 the
    // remainder is 5, so start is 5. Adding spacing before the second modulo keeps the remainder
    // positive or zero when x0 + y is negative. spacing must be above 0.
    for (std::int32_t y = y0; y < y1; ++y) {
        // Strokes where (x + y) mod spacing < thickness.
        std::int32_t start = x0 - ((x0 + y) % spacing + spacing) % spacing;
        for (std::int32_t x = start; x < x1; x += spacing) {
            FillSpan(y, std::max(x, x0), std::min(x + thickness, x1));
        }
    }
}

BilevelImage BilevelImage::Crop(std::int32_t x0, std::int32_t y0, std::int32_t width,
                                std::int32_t height) const {
    BilevelImage part(width, height);
    for (std::int32_t y = 0; y < height && y0 + y < height_; ++y) {
        std::uint8_t* out = part.Row(y);
        const std::uint8_t* in = Row(y0 + y);
        const std::int32_t shift = x0 % 8;
        // Zero or negative when the crop begins at or beyond the right edge; the loop then does
        // not run and the row stays white.
        const std::int32_t inside = std::min(width, width_ - x0);
        for (std::int32_t x = 0; x < inside; x += 8) {
            const std::size_t at = static_cast<std::size_t>(x0 + x) / 8;
            // Joins two neighbouring source bytes so that one shift yields 8 output pixels: with
            // x0 = 3, shifting right by 5 leaves pixels 3 to 10 in the low byte. The row's last
            // byte has no neighbour, so zeros stand in for it.
            std::uint32_t two = static_cast<std::uint32_t>(in[at]) << 8;
            if (at + 1 < stride_) two |= in[at + 1];
            std::uint8_t byte = static_cast<std::uint8_t>(two >> (8 - shift));
            // Bits beyond the source row stay white.
            if (inside - x < 8) byte = static_cast<std::uint8_t>(byte & (0xFF00u >> (inside - x)));
            out[static_cast<std::size_t>(x) / 8] = byte;
        }
    }
    return part;
}

bool BilevelImage::IsAllWhite() const {
    return std::all_of(bits_.begin(), bits_.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace qzbench
