// One band of an Intergraph raster dataset: its GDAL data type, colour interpretation and
// colour table; its blocks are read by the dataset.
#ifndef INGR_GDAL_INGRRASTERBAND_H
#define INGR_GDAL_INGRRASTERBAND_H

#include <memory>

#include "gdal_pam.h"
#include "ingr/ingr.h"

class IngrDataset;

// The GDAL type of the library's samples; GDT_Unknown for a shape GDAL has no type for.
GDALDataType GdalTypeOf(const ingr_info& info);

class IngrRasterBand final : public GDALPamRasterBand {
public:
    IngrRasterBand(IngrDataset* dataset, int bandNumber, GDALDataType type, int blockWidth,
                   int blockHeight);

    CPLErr IReadBlock(int blockColumn, int blockRow, void* block) override;
    CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer,
                     int bufferWidth, int bufferHeight, GDALDataType bufferType,
                     GSpacing pixelSpace, GSpacing lineSpace, GDALRasterIOExtraArg* extra) override;
    GDALColorInterp GetColorInterpretation() override;
    GDALColorTable* GetColorTable() override;
    // Once a read found damage, one mask for all bands marks the lines the file lost (0);
    // until then, and for a whole file, every pixel is valid.
    int GetMaskFlags() override;
    GDALRasterBand* GetMaskBand() override;

private:
    void LoadColourTable();

    std::unique_ptr<GDALColorTable> colourTable_;
};

#endif
