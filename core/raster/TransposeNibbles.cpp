// The transpose of 4-bit pixels: pixel x of a row is the high nibble of byte x / 2 when x is
// even, the low one when odd. Nothing of ours stores them in large pictures, so they go
// straight from the source into the target rows, without tiles.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "TransposePlan.h"

namespace qz::transpose {

namespace {

// Straight from the source into the target rows, in bands of 64 source rows so that a band's
// cache lines serve the columns that cross it.
constexpr std::uint32_t bandRows4 = 64;

void TransposeRows4(const Plan& plan) {
    for (std::uint32_t band = 0; band < plan.height; band += bandRows4) {
        const std::uint32_t bandEnd = band + std::min(plan.height - band, bandRows4);
        for (std::uint32_t x = 0; x < plan.width; ++x) {
            const unsigned shift = x % 2 == 0 ? 4 : 0;
            std::uint8_t* const row = plan.TargetRow(x);
            std::uint8_t* out = row + band / 2;
            std::ptrdiff_t at = plan.sourceAt +
                                static_cast<std::ptrdiff_t>(band) * plan.sourceStep +
                                static_cast<std::ptrdiff_t>(x / 2);
            std::uint32_t k = band;
            for (; bandEnd - k >= 2; k += 2) {
                const unsigned high = (plan.source[at] >> shift) & 0x0Fu;
                at += plan.sourceStep;
                const unsigned low = (plan.source[at] >> shift) & 0x0Fu;
                at += plan.sourceStep;
                *out++ = static_cast<std::uint8_t>((high << 4) | low);
            }
            // An odd last pixel leaves the low nibble of its byte 0.
            if (k < bandEnd)
                *out = static_cast<std::uint8_t>(((plan.source[at] >> shift) & 0x0Fu) << 4);
            if (bandEnd == plan.height) plan.ClearPadding(row);
        }
    }
}

}  // namespace

Kernel NibblesKernel() {
    return {TransposeRows4, 0, bandRows4};
}

}  // namespace qz::transpose
