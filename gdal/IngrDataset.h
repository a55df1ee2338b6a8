// A GDAL dataset over one Intergraph raster file, read-only.
//
// Pixels come in stored order, as the file keeps its lines, unless the open option
// UPRIGHT=YES asks for the upright picture (the scan-line orientation applied). The
// geotransform refers to the order given; the orientation goes out as metadata
// (INGR_ORIENTATION in words, INGR_ORIENTATION_CODE as stored, INGR_UPRIGHT_HINT on what
// UPRIGHT=YES changes). Colour files are three bands (red, green, blue) from one decode.
#ifndef INGR_GDAL_INGRDATASET_H
#define INGR_GDAL_INGRDATASET_H

#include <array>
#include <memory>

#include "IngrBlockReader.h"
#include "IngrSource.h"
#include "gdal_pam.h"

class IngrDataset final : public GDALPamDataset {
public:
    static int Identify(GDALOpenInfo* openInfo);
    static GDALDataset* Open(GDALOpenInfo* openInfo);

    CPLErr GetGeoTransform(double* transform) override;
    CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer,
                     int bufferWidth, int bufferHeight, GDALDataType bufferType, int bandCount,
                     int* bandMap, GSpacing pixelSpace, GSpacing lineSpace, GSpacing bandSpace,
                     GDALRasterIOExtraArg* extra) override;

    // Whether a request goes past the block cache: a read of whole rows at full resolution.
    bool ReadsWholeRows(GDALRWFlag flag, int x, int width, int height, int bufferWidth,
                        int bufferHeight, GSpacing pixelSpace) const;
    // Rows y .. y + height - 1 of the bands in `bandMap` into `buffer`, from strips of
    // whole rows, each decoded once (see IngrBlockReader).
    CPLErr ReadWholeRows(int y, int height, void* buffer, GDALDataType bufferType, int bandCount,
                         const int* bandMap, GSpacing pixelSpace, GSpacing lineSpace,
                         GSpacing bandSpace);

    // Reads block (column, row) for `bandNumber` into `block`; for a colour file the same
    // decode also fills the other bands' blocks in GDAL's cache.
    CPLErr ReadBandBlock(int bandNumber, int blockColumn, int blockRow, void* block);

    const ingr_info& Info() const { return info_; }
    // Whether the reads so far found damage: then the bands have a mask (see IngrMaskBand).
    bool DamageFound() const;
    // The mask of lost lines, made at the first call; null when no handle could be opened
    // for it.
    GDALRasterBand* LostLinesMask();
    ingr_image* Image() const { return source_->Image(); }

private:
    IngrDataset(std::unique_ptr<IngrSource> source, const ingr_info& info, const char* fileName,
                bool upright);
    void SetHeaderMetadata();

    std::unique_ptr<IngrSource> source_;
    ingr_info info_;
    bool upright_ = false;  // UPRIGHT=YES
    std::array<double, 6> geoTransform_{0, 1, 0, 0, 0, 1};
    bool hasGeoTransform_ = false;
    IngrBlockReader blocks_;
    std::unique_ptr<GDALRasterBand> mask_;
};

#endif
