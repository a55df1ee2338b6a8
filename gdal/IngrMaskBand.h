// The mask of an Intergraph raster dataset: 255 where a pixel came from the file's bytes, 0
// where the file lost it (a damaged file's lines that could not be decoded, which the pixels
// show white or 0), so that a client such as QGIS can show those transparent. One mask for
// all bands, with the bands' blocks; upright datasets map each pixel to its stored line.
#ifndef INGR_GDAL_INGRMASKBAND_H
#define INGR_GDAL_INGRMASKBAND_H

#include <memory>

#include "IngrLostLines.h"
#include "gdal_priv.h"

class IngrMaskBand final : public GDALRasterBand {
public:
    // `orientation`: the scan-line orientation applied to the dataset's pixels, or 4 for
    // pixels in stored order.
    IngrMaskBand(GDALDataset* dataset, int blockWidth, int blockHeight,
                 std::unique_ptr<IngrLostLines> lines, std::uint8_t orientation,
                 std::uint32_t storedHeight);

    CPLErr IReadBlock(int blockColumn, int blockRow, void* block) override;

private:
    std::unique_ptr<IngrLostLines> lines_;
    std::uint8_t orientation_;
    std::uint32_t storedHeight_;
};

#endif
