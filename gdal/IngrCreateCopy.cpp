// CreateCopy: a new Intergraph file of any data type the writer writes, from any GDAL
// dataset, through the writer's callbacks over GDAL's virtual file layer. The source's rows
// are read in bands of whole rows (a row of tiles for a tiled file), all bands interleaved,
// and handed to the writer as they come. A copy onto a plain path is written by the
// library's file output under a hidden temporary name in the target's folder, flushed to
// the disk and renamed over the target once whole, so the target is either the old file or
// the new one, and a copy that fails or is cancelled leaves neither a partial target nor
// the temporary. GDAL's virtual files (/vsimem/, /vsizip/, ...) are written in place through
// the writer's callbacks, as most cannot rename; one that fails is removed.
#include "IngrCreateCopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "IngrPictureChoice.h"

namespace {

struct WriterCloser {
    void operator()(ingr_writer* writer) const { ingr_abandon(writer); }
};

bool SourceIsOneBit(GDALDataset& source) {
    GDALRasterBand* band = source.GetRasterBand(1);
    const char* bits = band->GetMetadataItem("NBITS", "IMAGE_STRUCTURE");
    return bits != nullptr && std::atoi(bits) == 1;
}

// Writes every row of `source`; false after a CPLError.
bool CopyRows(GDALDataset& source, const IngrTypeChoice& choice, ingr_writer* writer,
              GDALProgressFunc progress, void* progressData) {
    const int width = source.GetRasterXSize();
    const int height = source.GetRasterYSize();
    const int sampleBytes = GDALGetDataTypeSizeBytes(choice.gdalType);
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(sampleBytes * choice.bands);
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(
        choice.tiled ? choice.tileSize : (std::size_t{1} << 22) / rowBytes, 1, 4096));
    std::vector<GByte> rows;
    try {
        rows.resize(rowBytes * static_cast<std::size_t>(std::min(bandRows, height)));
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "INGR: no memory for %d rows", bandRows);
        return false;
    }
    for (int y = 0; y < height; y += bandRows) {
        const int count = std::min(bandRows, height - y);
        if (source.RasterIO(GF_Read, 0, y, width, count, rows.data(), width, count, choice.gdalType,
                            choice.bands, nullptr,
                            static_cast<GSpacing>(sampleBytes) * choice.bands,
                            static_cast<GSpacing>(rowBytes), sampleBytes, nullptr) != CE_None)
            return false;
        ingr_error error{};
        if (ingr_write_rows(writer, static_cast<std::uint32_t>(count), rows.data(), rowBytes, 0,
                            &error) != INGR_OK) {
            CPLError(CE_Failure, CPLE_FileIO, "INGR: %s", error.message);
            return false;
        }
        if (!progress(static_cast<double>(y + count) / height, nullptr, progressData)) {
            CPLError(CE_Failure, CPLE_UserInterrupt, "INGR: cancelled");
            return false;
        }
    }
    return true;
}

bool IsVirtualPath(const char* fileName) {
    return std::strncmp(fileName, "/vsi", 4) == 0;
}

// Whether entry i of `table` is the grey (i, i, i), for every entry: then an index is its
// intensity.
bool IsGreyRamp(const GDALColorTable& table) {
    for (int i = 0; i < table.GetColorEntryCount(); ++i) {
        GDALColorEntry rgb;
        table.GetColorEntryAsRGB(i, &rgb);
        if (rgb.c1 != i || rgb.c2 != i || rgb.c3 != i) return false;
    }
    return true;
}

// A palette's indices blurred by JPEG would be other colours; a grey ramp's are greys.
bool RefusePaletteAsJpeg(GDALDataset& source, const IngrTypeChoice& choice) {
    if (choice.dataType != 30) return false;
    const GDALColorTable* table = source.GetRasterBand(1)->GetColorTable();
    if (table == nullptr || IsGreyRamp(*table)) return false;
    CPLError(CE_Failure, CPLE_NotSupported,
             "INGR: a paletted band is not written as JPEG (data type 30): its indices, blurred, "
             "would be other colours; expand the palette first (gdal_translate -expand gray or "
             "rgb) or write data type 2, 10 or 29");
    return true;
}

// Copies `source` to `fileName`; false after a CPLError, with nothing left at `fileName`
// (for a plain path: the file that was there, if any, as it was).
bool WriteCopy(const char* fileName, GDALDataset& source, CSLConstList options,
               GDALProgressFunc progress, void* progressData) {
    const int bands = source.GetRasterCount();
    if (bands == 0) {
        CPLError(CE_Failure, CPLE_NotSupported, "INGR: the source has no bands");
        return false;
    }
    IngrTypeChoice choice;
    if (!ChooseIngrType(source.GetRasterBand(1)->GetRasterDataType(), bands, SourceIsOneBit(source),
                        options, choice))
        return false;
    if (RefusePaletteAsJpeg(source, choice)) return false;
    ingr_picture picture = IngrPictureOf(choice, source.GetRasterXSize(), source.GetRasterYSize());
    std::vector<ingr_rgb> table;
    if (!TakeDatasetFields(source, picture, table)) return false;

    // A plain path: the library's own file output, a temporary beside the target that is
    // flushed to the disk and renamed over it by ingr_finish, and removed by ingr_abandon.
    // A virtual one: GDAL's file, through the callbacks.
    VSILFILE* file = nullptr;
    ingr_writer* made = nullptr;
    ingr_error error{};
    ingr_status status = INGR_OK;
    if (IsVirtualPath(fileName)) {
        file = VSIFOpenL(fileName, "wb");
        if (file == nullptr) {
            CPLError(CE_Failure, CPLE_OpenFailed, "INGR: %s cannot be created", fileName);
            return false;
        }
        const ingr_write_callbacks callbacks = VsiCallbacks(file);
        status = ingr_create_callbacks(&callbacks, &picture, &made, &error);
    } else {
        status = ingr_create_file(fileName, &picture, &made, &error);
    }
    bool written = status == INGR_OK;
    if (!written)
        CPLError(CE_Failure, status == INGR_CANNOT_WRITE ? CPLE_OpenFailed : CPLE_NotSupported,
                 "INGR: %s", error.message);
    std::unique_ptr<ingr_writer, WriterCloser> writer(made);
    if (written) written = CopyRows(source, choice, writer.get(), progress, progressData);
    if (written) {
        written = ingr_finish(writer.release(), &error) == INGR_OK;
        if (!written) CPLError(CE_Failure, CPLE_FileIO, "INGR: %s", error.message);
    }
    writer.reset();
    if (file != nullptr) {
        if (VSIFCloseL(file) != 0 && written) {
            CPLError(CE_Failure, CPLE_FileIO, "INGR: %s cannot be written", fileName);
            written = false;
        }
        if (!written) VSIUnlink(fileName);
    }
    return written;
}

}  // namespace

GDALDataset* IngrCreateCopy(const char* fileName, GDALDataset* source, int /*strict*/,
                            char** options, GDALProgressFunc progress, void* progressData) {
    if (progress == nullptr) progress = GDALDummyProgress;
    if (!WriteCopy(fileName, *source, options, progress, progressData)) return nullptr;
    return GDALDataset::Open(fileName, GDAL_OF_RASTER);
}
