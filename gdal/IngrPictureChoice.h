// What a new Intergraph file of a GDAL dataset is: the data type (DATA_TYPE, or the one that
// fits the source's bands and sample type), tiles (TILED, BLOCKSIZE; the JPEG types 30 and
// 31 are always tiled, at JPEG_QUALITY), and what the header takes from GDAL: the
// geotransform, band 1's colour table, and the metadata this driver's reads give
// (INGR_ORIENTATION_CODE, INGR_RESOLUTION_DPI, INGR_MINIMUM and INGR_MAXIMUM). The rows of
// GDAL's datasets are in stored order, so the geotransform is the stored one.
#ifndef INGR_GDAL_INGRPICTURECHOICE_H
#define INGR_GDAL_INGRPICTURECHOICE_H

#include <cstdint>
#include <vector>

#include "gdal_priv.h"
#include "ingr/ingr.h"

// The data type of a new file, and how GDAL hands its samples over.
struct IngrTypeChoice {
    std::uint32_t dataType = 0;  // of the samples (the tile type of a tiled file)
    bool tiled = false;
    std::uint32_t tileSize = 256;
    std::uint32_t jpegQuality = 30;       // JPEG tiles (30 and 31)
    GDALDataType gdalType = GDT_Unknown;  // what the rows are read as
    int bands = 1;
};

// The driver's creation options, for GDAL_DMD_CREATIONOPTIONLIST.
const char* IngrCreationOptionList();
// GDAL types the driver writes, for GDAL_DMD_CREATIONDATATYPES.
const char* IngrCreationDataTypes();

// Chooses the type for `bands` bands of `sourceType` (`oneBit`: the source says NBITS=1).
// False after a CPLError that says why the picture cannot be written.
bool ChooseIngrType(GDALDataType sourceType, int bands, bool oneBit, CSLConstList options,
                    IngrTypeChoice& choice);

// A picture for `choice` of `width` x `height`, nothing else set.
ingr_picture IngrPictureOf(const IngrTypeChoice& choice, int width, int height);

// Adds what `dataset` (and its band 1) tell to `picture`; the colour table goes into
// `table`, which must outlive the writer's creation. False after a CPLError.
bool TakeDatasetFields(GDALDataset& dataset, ingr_picture& picture, std::vector<ingr_rgb>& table);

// Callbacks over a VSI file (any GDAL path: /vsimem/ and the others).
ingr_write_callbacks VsiCallbacks(VSILFILE* file);

#endif
