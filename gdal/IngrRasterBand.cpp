/*
 * Presents one band of an Intergraph picture to GDAL, while the dataset does the reading.
 * Construction fixes the sample type, size and block shape and loads the palette from which the
 * colour queries answer. Block reads go to the dataset, as do requests for whole rows that it
 * accepts; other requests take GDAL's usual path. Mask answers can change during a dataset's life,
 * because they depend on the damage that reads have found so far.
 */
#include "IngrRasterBand.h"

#include <algorithm>
#include <vector>

#include "IngrDataset.h"

// Shapes without a match, such as signed bytes or 2-byte floats, give GDT_Unknown, which a caller
// has to test for before making a band.
GDALDataType GdalTypeOf(const ingr_info& info) {
    const bool isFloat = info.sample_format == INGR_SAMPLE_FLOAT;
    const bool isSigned = info.sample_format == INGR_SAMPLE_SIGNED;
    switch (info.bytes_per_sample) {
        case 1:
            return isFloat || isSigned ? GDT_Unknown : GDT_Byte;
        case 2:
            return isFloat ? GDT_Unknown : isSigned ? GDT_Int16 : GDT_UInt16;
        case 4:
            return isFloat ? GDT_Float32 : isSigned ? GDT_Int32 : GDT_UInt32;
        case 8:
            return isFloat ? GDT_Float64 : GDT_Unknown;
        default:
            return GDT_Unknown;
    }
}

IngrRasterBand::IngrRasterBand(IngrDataset* dataset, int bandNumber, GDALDataType type,
                               int blockWidth, int blockHeight) {
    poDS = dataset;
    nBand = bandNumber;
    eDataType = type;
    nRasterXSize = dataset->GetRasterXSize();
    nRasterYSize = dataset->GetRasterYSize();
    nBlockXSize = blockWidth;
    nBlockYSize = blockHeight;
    if (dataset->Info().bits_per_sample == 1) {
        // Bilevel samples are bytes of value 0 and 1; NBITS lets GDAL write them as such.
        SetMetadataItem("NBITS", "1", "IMAGE_STRUCTURE");
    }
    // Runs last because it uses poDS and eDataType, both set above.
    LoadColourTable();
}

CPLErr IngrRasterBand::IReadBlock(int blockColumn, int blockRow, void* block) {
    return static_cast<IngrDataset*>(poDS)->ReadBandBlock(nBand, blockColumn, blockRow, block);
}

CPLErr IngrRasterBand::IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer,
                                 int bufferWidth, int bufferHeight, GDALDataType bufferType,
                                 GSpacing pixelSpace, GSpacing lineSpace,
                                 GDALRasterIOExtraArg* extra) {
    auto* dataset = static_cast<IngrDataset*>(poDS);
    if (dataset->ReadsWholeRows(flag, x, width, height, bufferWidth, bufferHeight, pixelSpace)) {
        // This band is passed as a list of one, so the band spacing is 0: there is no second band
        // to place.
        return dataset->ReadWholeRows(y, height, buffer, bufferType, 1, &nBand, pixelSpace,
                                      lineSpace, 0);
    }
    return GDALPamRasterBand::IRasterIO(flag, x, y, width, height, buffer, bufferWidth,
                                        bufferHeight, bufferType, pixelSpace, lineSpace, extra);
}

GDALColorInterp IngrRasterBand::GetColorInterpretation() {
    if (static_cast<IngrDataset*>(poDS)->Info().bands == 3) {
        // Relies on GDAL numbering red, green and blue one after the other: band 3 gives
        // GCI_RedBand + 2, which is blue.
        return static_cast<GDALColorInterp>(GCI_RedBand + nBand - 1);
    }
    return colourTable_ ? GCI_PaletteIndex : GCI_GrayIndex;
}

int IngrRasterBand::GetMaskFlags() {
    auto* dataset = static_cast<IngrDataset*>(poDS);
    // GetMaskBand tests the same two conditions; they have to stay alike, or the flags would
    // describe a different mask from the one returned.
    if (dataset->DamageFound() && dataset->LostLinesMask() != nullptr) {
        return GMF_PER_DATASET;
    }
    return GDALPamRasterBand::GetMaskFlags();
}

GDALRasterBand* IngrRasterBand::GetMaskBand() {
    auto* dataset = static_cast<IngrDataset*>(poDS);
    if (dataset->DamageFound()) {
        if (GDALRasterBand* mask = dataset->LostLinesMask()) {
            return mask;
        }
    }
    return GDALPamRasterBand::GetMaskBand();
}

GDALColorTable* IngrRasterBand::GetColorTable() {
    return colourTable_.get();
}

void IngrRasterBand::LoadColourTable() {
    auto* dataset = static_cast<IngrDataset*>(poDS);
    const ingr_info& info = dataset->Info();
    // A table applies to one-band integer samples; beyond the values the samples can hold
    // its entries could never be shown.
    std::uint32_t usable = 0;
    if (info.bands == 1 && eDataType == GDT_Byte) {
        usable = 256;
    } else if (info.bands == 1 && eDataType == GDT_UInt16) {
        usable = 65536;
    }
    // A Byte band with 300 stored colours gets 256. For other types or several bands `usable` is
    // 0, so no table is made and GetColorTable returns null.
    const std::uint32_t entries = std::min(info.colour_entries, usable);
    if (entries == 0) {
        return;
    }
    std::vector<ingr_rgb> rgb(entries);
    const std::uint32_t stored = ingr_get_colour_table(dataset->Image(), rgb.data(), entries);
    colourTable_ = std::make_unique<GDALColorTable>();
    // The smaller count keeps the loop within both the buffer and what the library says it holds.
    // Alpha 255 makes each entry opaque.
    for (std::uint32_t i = 0; i < std::min(entries, stored); ++i) {
        const GDALColorEntry entry{rgb[i].red, rgb[i].green, rgb[i].blue, 255};
        colourTable_->SetColorEntry(static_cast<int>(i), &entry);
    }
}
