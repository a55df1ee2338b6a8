// Create: a new uncompressed Intergraph file (types 2, 3, 4, 5, 6 and 28) that GDAL fills
// band by band and block by block, in any order, before it closes it. Blocks are whole rows;
// their samples wait in a scratch file of raw rows beside the output (in /vsimem/ for a
// virtual output), pixel-interleaved as the file stores them, and the file is written from
// it at close, with the geotransform, colour table and metadata set by then. The scratch
// file is removed at close. Rows never written are 0.
#ifndef INGR_GDAL_INGRNEWDATASET_H
#define INGR_GDAL_INGRNEWDATASET_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "IngrPictureChoice.h"
#include "gdal_priv.h"

class IngrNewDataset final : public GDALDataset {
public:
    static GDALDataset* Create(const char* fileName, int width, int height, int bands,
                               GDALDataType type, char** options);
    ~IngrNewDataset() override;

    CPLErr GetGeoTransform(double* transform) override;
    CPLErr SetGeoTransform(double* transform) override;

    // Rows [first, first + count) of the scratch file into `rows` (zeros where nothing was
    // written), and back.
    bool ReadScratchRows(int first, int count, GByte* rows);
    bool WriteScratchRows(int first, int count, const GByte* rows);

    const IngrTypeChoice& Choice() const { return choice_; }
    std::size_t RowBytes() const { return rowBytes_; }

private:
    IngrNewDataset() = default;
    // Writes the file from the scratch rows; false after a CPLError.
    bool WriteFile();

    std::string fileName_;
    std::string scratchName_;
    VSILFILE* scratch_ = nullptr;
    IngrTypeChoice choice_;
    std::size_t rowBytes_ = 0;
    std::array<double, 6> geoTransform_{0, 1, 0, 0, 0, 1};
    bool hasGeoTransform_ = false;
};

class IngrNewBand final : public GDALRasterBand {
public:
    IngrNewBand(IngrNewDataset* dataset, int bandNumber, int blockRows);
    ~IngrNewBand() override;

    CPLErr IReadBlock(int blockColumn, int blockRow, void* block) override;
    CPLErr IWriteBlock(int blockColumn, int blockRow, void* block) override;
    GDALColorTable* GetColorTable() override { return colourTable_.get(); }
    CPLErr SetColorTable(GDALColorTable* table) override;
    GDALColorInterp GetColorInterpretation() override;

private:
    IngrNewDataset& Dataset() { return *static_cast<IngrNewDataset*>(poDS); }
    // The rows of block `blockRow`: the first and how many.
    int BlockRows(int blockRow) const;

    std::unique_ptr<GDALColorTable> colourTable_;
    std::vector<GByte> rows_;  // one block of all bands' rows
};

#endif
