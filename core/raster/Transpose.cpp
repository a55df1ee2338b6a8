// The choice of a transpose kernel for a pixel size, and the plan it follows: where each
// source and target row starts, with the reversals in the signs of the steps.
#include "Transpose.h"

#include "TransposePlan.h"

namespace qz {

namespace {

// The kernel for `bitsPerPixel`; false for a size Transpose does not move.
bool KernelFor(std::uint32_t bitsPerPixel, transpose::Kernel& kernel) {
    switch (bitsPerPixel) {
        case 1:
            kernel = transpose::BitsKernel();
            return true;
        case 4:
            kernel = transpose::NibblesKernel();
            return true;
        case 8:
        case 16:
        case 24:
        case 32:
        case 64:
            kernel = transpose::BytesKernel(bitsPerPixel / 8);
            return true;
        default:
            return false;
    }
}

std::size_t PixelBytesOfRow(std::uint32_t pixels, std::uint32_t bitsPerPixel) {
    return (std::size_t{pixels} * bitsPerPixel + 7) / 8;
}

}  // namespace

bool TransposesPixelsOf(std::uint32_t bitsPerPixel) {
    transpose::Kernel kernel{};
    return KernelFor(bitsPerPixel, kernel);
}

std::size_t TransposedRowBytes(std::uint32_t height, std::uint32_t bitsPerPixel) {
    return PixelBytesOfRow(height, bitsPerPixel);
}

std::size_t TransposeWorkBytes(std::uint32_t bitsPerPixel) {
    transpose::Kernel kernel{};
    return KernelFor(bitsPerPixel, kernel) ? kernel.workBytes : 0;
}

std::uint32_t TransposeTileRows(std::uint32_t bitsPerPixel) {
    transpose::Kernel kernel{};
    return KernelFor(bitsPerPixel, kernel) ? kernel.tileRows : 8;
}

void Transpose(const TransposeJob& job, std::uint8_t* work) {
    transpose::Kernel kernel{};
    if (job.width == 0 || job.height == 0 || !KernelFor(job.bitsPerPixel, kernel)) return;
    const auto sourceStride = static_cast<std::ptrdiff_t>(job.sourceStride);
    const auto targetStride = static_cast<std::ptrdiff_t>(job.targetStride);
    const transpose::Plan plan{
        job.source,
        job.sourceRowsReversed ? static_cast<std::ptrdiff_t>(job.height - 1) * sourceStride : 0,
        job.sourceRowsReversed ? -sourceStride : sourceStride,
        PixelBytesOfRow(job.width, job.bitsPerPixel),
        job.target,
        job.targetRowsReversed ? static_cast<std::ptrdiff_t>(job.width - 1) * targetStride : 0,
        job.targetRowsReversed ? -targetStride : targetStride,
        PixelBytesOfRow(job.height, job.bitsPerPixel),
        job.targetPadding,
        job.width,
        job.height,
        work,
    };
    kernel.run(plan);
}

}  // namespace qz
