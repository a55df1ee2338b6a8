#include "IngrMaskBand.h"

#include <algorithm>
#include <cstring>
#include <utility>

IngrMaskBand::IngrMaskBand(GDALDataset* dataset, int blockWidth, int blockHeight,
                           std::unique_ptr<IngrLostLines> lines, std::uint8_t orientation,
                           std::uint32_t storedHeight)
    : lines_(std::move(lines)), orientation_(orientation), storedHeight_(storedHeight) {
    poDS = dataset;
    nBand = 0;
    eDataType = GDT_Byte;
    nRasterXSize = dataset->GetRasterXSize();
    nRasterYSize = dataset->GetRasterYSize();
    nBlockXSize = blockWidth;
    nBlockYSize = blockHeight;
}

CPLErr IngrMaskBand::IReadBlock(int blockColumn, int blockRow, void* block) {
    const auto blockWidth = static_cast<std::size_t>(nBlockXSize);
    auto* out = static_cast<GByte*>(block);
    // What lies outside the picture in an edge block is 0.
    std::memset(out, 0, blockWidth * static_cast<std::size_t>(nBlockYSize));
    // The orientation byte as bits (as the library reads it): 4 = lines are rows, else
    // columns; 2 = the first line is the bottom row; 1 = it is the rightmost column. A value
    // above 7 is read as stored.
    const bool asStored = orientation_ > 7;
    const bool linesAreRows = asStored || (orientation_ & 4u) != 0;
    const bool lastFirst = !asStored && (orientation_ & (linesAreRows ? 2u : 1u)) != 0;
    const auto shown = [&](int index) -> GByte {
        const auto i = static_cast<std::uint32_t>(index);
        return lines_->Lost(lastFirst ? storedHeight_ - 1 - i : i) ? 0 : 255;
    };
    const int x0 = blockColumn * nBlockXSize;
    const int y0 = blockRow * nBlockYSize;
    const int width = std::min(nBlockXSize, nRasterXSize - x0);
    const int height = std::min(nBlockYSize, nRasterYSize - y0);
    for (int r = 0; r < height; ++r) {
        GByte* row = out + static_cast<std::size_t>(r) * blockWidth;
        if (linesAreRows) {
            std::memset(row, shown(y0 + r), static_cast<std::size_t>(width));
            continue;
        }
        for (int c = 0; c < width; ++c) {
            row[c] = shown(x0 + c);
        }
    }
    return CE_None;
}
