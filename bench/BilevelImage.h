// A two-colour image held as packed rows, the top row first, 8 pixels to a byte with the
// leftmost pixel in the most significant bit and 1 for black, with the drawing operations
// that the generated test pictures are made of. Everything outside the image is clipped.
#ifndef QZ_BENCH_BILEVEL_IMAGE_H
#define QZ_BENCH_BILEVEL_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qzbench {

class BilevelImage {
public:
    BilevelImage(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    const std::uint8_t* Row(std::int32_t y) const { return bits_.data() + Offset(y); }
    std::uint8_t* Row(std::int32_t y) { return bits_.data() + Offset(y); }

    bool Pixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, bool black);
    // Pixels x0 to x1 - 1 of row y.
    void FillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, bool black = true);
    void FillRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  bool black = true);
    // A straight stroke about `thickness` pixels wide between two points.
    void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t thickness);
    void DrawRing(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t thickness);
    // Parallel 45-degree strokes inside a rectangle, `spacing` pixels apart.
    void Hatch(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::int32_t spacing, std::int32_t thickness);

    // The pixels x0 to x0 + width - 1 of rows y0 to y0 + height - 1 as an image of their
    // own; what lies outside this image comes out white.
    BilevelImage Crop(std::int32_t x0, std::int32_t y0, std::int32_t width,
                      std::int32_t height) const;
    bool IsAllWhite() const;

private:
    std::size_t Offset(std::int32_t y) const { return static_cast<std::size_t>(y) * stride_; }

    std::int32_t width_;
    std::int32_t height_;
    std::size_t stride_;
    std::vector<std::uint8_t> bits_;
};

}  // namespace qzbench

#endif
