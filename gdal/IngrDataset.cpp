/*
 * Presents an Intergraph raster file as a read-only GDAL dataset. Open first asks Identify, which
 * leaves the decision to the library, then opens the source, refuses pictures GDAL cannot hold,
 * and builds the dataset and its bands. Reads of whole rows at full size copy straight from the
 * block reader's strips; others take GDAL's usual path, where ReadBandBlock splits one interleaved
 * decode into planes. The dataset and its block reader share the image held by source_, while the
 * mask works on an image of its own.
 */
#include "IngrDataset.h"

#include <climits>
#include <cstring>
#include <utility>

#include "IngrMaskBand.h"
#include "IngrRasterBand.h"
#include "cpl_string.h"

namespace {

// The library's open decides what is an Intergraph raster file: no rule of our own.
int IdentifyStatus(ingr_status status) {
    // The failures listed here mean that the file is not this driver's, so GDAL goes on to other
    // drivers without an error.
    switch (status) {
        case INGR_OK:
            return TRUE;
        case INGR_NOT_INGR:
        case INGR_CANNOT_OPEN:
        case INGR_NOT_REGULAR_FILE:
            return FALSE;
        default:
            // An Intergraph header that the library refuses (a data type it does not read,
            // a field that cannot be right, a size over the limits): not claimed, but left to
            // Open, which says why.
            return GDAL_IDENTIFY_UNKNOWN;
    }
}

// Null stands for no table that has a name here, and SetHeaderMetadata then leaves the item out.
const char* ColourTableName(ingr_colour_table_type type) {
    switch (type) {
        case INGR_COLOUR_TABLE_IGDS:
            return "IGDS";
        case INGR_COLOUR_TABLE_ENVIRON_V:
            return "Environ-V";
        default:
            return nullptr;
    }
}

// Orientation 4 (first line at the top, left to right) is the upright picture as stored;
// the library reads a value above 7, which no description gives, as stored too.
bool StoredOrderIsUpright(std::uint8_t orientation) {
    return orientation == 4 || orientation > 7;
}

void ReportOpenFailure(const char* fileName, const ingr_error& error) {
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", fileName,
             error.message[0] != '\0' ? error.message : ingr_status_text(error.status));
}

}  // namespace

int IngrDataset::Identify(GDALOpenInfo* openInfo) {
    // HB1 alone is 512 bytes; GDAL reads the first 1024 bytes of a file.
    if (openInfo->fpL == nullptr || openInfo->nHeaderBytes < 512) {
        return FALSE;
    }
    ingr_image* image = nullptr;
    ingr_error error{};
    // Trying the bytes GDAL has already read settles the common cases without opening the file a
    // second time.
    ingr_status status =
        ingr_open_memory(openInfo->pabyHeader, static_cast<std::size_t>(openInfo->nHeaderBytes),
                         nullptr, &image, &error);
    ingr_close(image);
    // Only these two answers are final from a partial file; another status may come from the cut
    // alone.
    if (status == INGR_OK || status == INGR_NOT_INGR) {
        return IdentifyStatus(status);
    }
    // The first bytes may hold too little for the open to succeed (a long header, a tile
    // directory further on): the whole file decides.
    image = nullptr;
    // Names in GDAL's virtual file layer mean nothing to the system's file calls, so they are
    // opened through that layer.
    status = IsVirtualFileName(openInfo->pszFilename)
                 ? OpenVirtualFile(openInfo->pszFilename, &image, &error)
                 : ingr_open_file(openInfo->pszFilename, nullptr, &image, &error);
    ingr_close(image);
    return IdentifyStatus(status);
}

GDALDataset* IngrDataset::Open(GDALOpenInfo* openInfo) {
    // GDAL_IDENTIFY_UNKNOWN is not FALSE, so a refused Intergraph header goes on to the open
    // below, which reports the reason.
    if (Identify(openInfo) == FALSE) {
        return nullptr;
    }
    // Tested after Identify, so that a file of another format opened for update draws no error
    // from this driver.
    if (openInfo->eAccess == GA_Update) {
        CPLError(CE_Failure, CPLE_NotSupported,
                 "The INGR driver reads Intergraph raster files only: no update access");
        return nullptr;
    }
    ingr_error error{};
    std::unique_ptr<IngrSource> source = IngrSource::Open(*openInfo, error);
    if (!source) {
        ReportOpenFailure(openInfo->pszFilename, error);
        return nullptr;
    }
    ingr_info info{};
    if (ingr_get_info(source->Image(), &info) != INGR_OK) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s: the header cannot be read",
                 openInfo->pszFilename);
        return nullptr;
    }
    const GDALDataType type = GdalTypeOf(info);
    // GDAL's sizes are int, and the block reader casts to int relying on this check. The band test
    // matches the layouts served later: one plane, or three interleaved samples.
    if (info.width == 0 || info.height == 0 || info.width > INT_MAX || info.height > INT_MAX ||
        (info.bands != 1 && info.bands != 3) || type == GDT_Unknown) {
        CPLError(CE_Failure, CPLE_NotSupported,
                 "%s: an image of %u x %u pixels, %u bands of %u bits, is not one GDAL holds",
                 openInfo->pszFilename, info.width, info.height, info.bands, info.bits_per_sample);
        return nullptr;
    }

    const bool upright = CPLFetchBool(openInfo->papszOpenOptions, "UPRIGHT", false);
    // The constructor also builds blocks_, so the block sizes that the bands need are known by the
    // loop below.
    auto* dataset = new IngrDataset(std::move(source), info, openInfo->pszFilename, upright);
    for (int band = 1; band <= static_cast<int>(info.bands); ++band) {
        // GDAL numbers bands from 1, and SetBand makes the dataset the owner of the band.
        dataset->SetBand(band,
                         new IngrRasterBand(dataset, band, type, dataset->blocks_.BlockWidth(),
                                            dataset->blocks_.BlockHeight()));
    }
    // The description must be set before TryLoadXML, which derives the name of the .aux.xml file
    // from it. Loading also clears the changed mark left by the constructor's metadata, so merely
    // opening a file does not write that file.
    dataset->SetDescription(openInfo->pszFilename);
    dataset->TryLoadXML();
    dataset->oOvManager.Initialize(dataset, openInfo->pszFilename);
    return dataset;
}

// source_ has to be initialised before blocks_, which takes its image. upright_ keeps what the
// user asked for, while blocks_ is told to turn the picture only when its orientation needs it; an
// upright file thus keeps its tiles as blocks even with UPRIGHT=YES.
IngrDataset::IngrDataset(std::unique_ptr<IngrSource> source, const ingr_info& info,
                         const char* fileName, bool upright)
    : source_(std::move(source)),
      info_(info),
      upright_(upright),
      blocks_(source_->Image(), info, fileName,
              upright && !StoredOrderIsUpright(info.orientation)) {
    // Taken from the reader rather than the header, because a turned picture has its sizes
    // swapped.
    nRasterXSize = static_cast<int>(blocks_.Width());
    nRasterYSize = static_cast<int>(blocks_.Height());
    eAccess = GA_ReadOnly;
    // The library's map of the pixels as given, stored or upright (the same one ingr-convert
    // writes into its GeoTIFFs): a file stored bottom first and north-up has a positive Y
    // pixel size in stored order, so it lands in place either way.
    hasGeoTransform_ = ingr_get_geotransform(source_->Image(), upright ? INGR_READ_UPRIGHT : 0u,
                                             geoTransform_.data()) != 0;
    SetHeaderMetadata();
}

void IngrDataset::SetHeaderMetadata() {
    SetMetadataItem("INGR_DATA_TYPE", CPLSPrintf("%u", info_.data_type));
    if (info_.tile_size != 0) {
        SetMetadataItem("INGR_TILE_TYPE", CPLSPrintf("%u", info_.tile_type));
        SetMetadataItem("INGR_TILE_SIZE", CPLSPrintf("%u", info_.tile_size));
    }
    SetMetadataItem("INGR_ORIENTATION", ingr_orientation_text(info_.orientation));
    SetMetadataItem("INGR_ORIENTATION_CODE", CPLSPrintf("%u", info_.orientation));
    if (StoredOrderIsUpright(info_.orientation)) {
        SetMetadataItem("INGR_UPRIGHT_HINT", "the lines as stored are the upright picture");
    } else if (upright_) {
        // Reached only when the orientation really changes the picture, as the branch above has
        // taken files that are upright already.
        SetMetadataItem("INGR_UPRIGHT_HINT",
                        "upright (UPRIGHT=YES): the orientation is applied to the picture");
    } else {
        SetMetadataItem("INGR_UPRIGHT_HINT",
                        "lines in stored order, so the picture shows flipped or turned; "
                        "open with UPRIGHT=YES to see it upright");
    }
    SetMetadataItem("INGR_DEVICE_RESOLUTION", CPLSPrintf("%d", info_.device_resolution));
    if (info_.dpi > 0) {
        // Seventeen significant digits are enough for a double to read back to the same value.
        SetMetadataItem("INGR_RESOLUTION_DPI", CPLSPrintf("%.17g", info_.dpi));
        // Carried into the TIFF tags of a gdal_translate to GeoTIFF.
        SetMetadataItem("TIFFTAG_XRESOLUTION", CPLSPrintf("%.17g", info_.dpi));
        SetMetadataItem("TIFFTAG_YRESOLUTION", CPLSPrintf("%.17g", info_.dpi));
        SetMetadataItem("TIFFTAG_RESOLUTIONUNIT", "2 (pixels/inch)");
    }
    SetMetadataItem("INGR_VERSION", CPLSPrintf("%u", info_.version));
    if (info_.has_min_max) {
        SetMetadataItem("INGR_MINIMUM", CPLSPrintf("%.17g", info_.minimum));
        SetMetadataItem("INGR_MAXIMUM", CPLSPrintf("%.17g", info_.maximum));
    }
    if (const char* table = ColourTableName(info_.colour_table_type)) {
        SetMetadataItem("INGR_COLOUR_TABLE", table);
    }
    if (info_.bands == 3) {
        // Tells GDAL's tools that the bands are best read together, which suits the single decode
        // in ReadBandBlock.
        SetMetadataItem("INTERLEAVE", "PIXEL", "IMAGE_STRUCTURE");
    }
}

bool IngrDataset::DamageFound() const {
    ingr_damage damage{};
    return ingr_get_damage(source_->Image(), &damage) == INGR_OK && damage.kind != INGR_DAMAGE_NONE;
}

GDALRasterBand* IngrDataset::LostLinesMask() {
    // The mask is made on first use and then kept; if the second open fails, nothing is stored and
    // a later call tries again.
    if (!mask_) {
        // The mask needs its own image: decoding on the shared one would move the place where the
        // block reader's next read in order goes on.
        IngrImagePtr image = source_->OpenAnother();
        if (image == nullptr) {
            return nullptr;
        }
        const bool turned = upright_ && !StoredOrderIsUpright(info_.orientation);
        mask_ = std::make_unique<IngrMaskBand>(
            this, blocks_.BlockWidth(), blocks_.BlockHeight(),
            std::make_unique<IngrLostLines>(std::move(image), info_),
            turned ? info_.orientation : std::uint8_t{4}, info_.height);
    }
    return mask_.get();
}

CPLErr IngrDataset::GetGeoTransform(double* transform) {
    if (!hasGeoTransform_) {
        // Without a usable matrix in the header, a transform from the .aux.xml file can still
        // apply.
        return GDALPamDataset::GetGeoTransform(transform);
    }
    std::memcpy(transform, geoTransform_.data(), sizeof(double) * geoTransform_.size());
    return CE_None;
}

CPLErr IngrDataset::IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer,
                              int bufferWidth, int bufferHeight, GDALDataType bufferType,
                              int bandCount, int* bandMap, GSpacing pixelSpace, GSpacing lineSpace,
                              GSpacing bandSpace, GDALRasterIOExtraArg* extra) {
    // No scaling happens on this path, so the resampling choice in extra has no effect on it.
    if (ReadsWholeRows(flag, x, width, height, bufferWidth, bufferHeight, pixelSpace)) {
        return ReadWholeRows(y, height, buffer, bufferType, bandCount, bandMap, pixelSpace,
                             lineSpace, bandSpace);
    }
    return GDALPamDataset::IRasterIO(flag, x, y, width, height, buffer, bufferWidth, bufferHeight,
                                     bufferType, bandCount, bandMap, pixelSpace, lineSpace,
                                     bandSpace, extra);
}

bool IngrDataset::ReadsWholeRows(GDALRWFlag flag, int x, int width, int height, int bufferWidth,
                                 int bufferHeight, GSpacing pixelSpace) const {
    // Equal buffer and window sizes rule out resampling. The pixel spacing must fit an int because
    // GDALCopyWords64 takes its strides as int. The height is free, as ReadWholeRows may begin and
    // end inside a strip.
    return flag == GF_Read && blocks_.HasStrips() && x == 0 && width == nRasterXSize &&
           bufferWidth == width && bufferHeight == height && pixelSpace >= INT_MIN &&
           pixelSpace <= INT_MAX;
}

CPLErr IngrDataset::ReadWholeRows(int y, int height, void* buffer, GDALDataType bufferType,
                                  int bandCount, const int* bandMap, GSpacing pixelSpace,
                                  GSpacing lineSpace, GSpacing bandSpace) {
    // Open gives every band the same type, so the first one speaks for all.
    const GDALDataType type = GetRasterBand(1)->GetRasterDataType();
    const int sampleBytes = static_cast<int>(info_.bytes_per_sample);
    const int pixelBytes = sampleBytes * static_cast<int>(info_.bands);
    const auto outPixel = static_cast<int>(pixelSpace);
    auto* out = static_cast<GByte*>(buffer);
    const auto end = static_cast<std::uint32_t>(y + height);
    // The inner loop advances row. With strips of 256 rows, a read of rows 100 to 299 copies 100
    // to 255 from the first strip and 256 to 299 from the second.
    for (auto row = static_cast<std::uint32_t>(y); row < end;) {
        std::uint32_t stripFirst = 0;
        std::uint32_t stripRows = 0;
        const unsigned char* strip = blocks_.StripHolding(row, stripFirst, stripRows);
        if (strip == nullptr) {
            return CE_Failure;
        }
        for (; row < end && row < stripFirst + stripRows; ++row) {
            const unsigned char* in = strip + (row - stripFirst) * blocks_.RowBytes();
            // The offset is computed in 64 bits, so a large buffer does not overflow int, and a
            // negative line spacing works too.
            GByte* line =
                out + static_cast<GSpacing>(row - static_cast<std::uint32_t>(y)) * lineSpace;
            for (int i = 0; i < bandCount; ++i) {
                // Band numbers start at 1. The source step of a whole pixel skips the other bands'
                // samples, and the call converts to the buffer's type.
                GDALCopyWords64(in + (bandMap[i] - 1) * sampleBytes, type, pixelBytes,
                                line + i * bandSpace, bufferType, outPixel, nRasterXSize);
            }
        }
    }
    return CE_None;
}

CPLErr IngrDataset::ReadBandBlock(int bandNumber, int blockColumn, int blockRow, void* block) {
    if (info_.bands == 1) {
        return blocks_.ReadSingleBand(blockColumn, blockRow, block);
    }
    const unsigned char* interleaved = blocks_.ReadInterleaved(blockColumn, blockRow);
    if (interleaved == nullptr) {
        return CE_Failure;
    }
    const std::size_t sampleBytes = info_.bytes_per_sample;
    const std::size_t bands = info_.bands;
    // Counts the full block, so the zeros outside an edge block are copied as well.
    const std::size_t pixels = blocks_.BandBlockBytes() / sampleBytes;
    const auto copyPlane = [&](int band, void* target) {
        auto* out = static_cast<unsigned char*>(target);
        // With three one-byte samples, band 2 starts at byte 1 and takes bytes 1, 4, 7 and so on.
        const unsigned char* in = interleaved + static_cast<std::size_t>(band - 1) * sampleBytes;
        for (std::size_t i = 0; i < pixels; ++i) {
            std::memcpy(out + i * sampleBytes, in + i * bands * sampleBytes, sampleBytes);
        }
    };
    copyPlane(bandNumber, block);

    // One decode serves every band: the other bands' blocks go into GDAL's cache now, unless
    // they are there already, so that reading them costs no second decode.
    for (int other = 1; other <= static_cast<int>(bands); ++other) {
        if (other == bandNumber) {
            continue;
        }
        GDALRasterBand* band = GetRasterBand(other);
        if (GDALRasterBlock* cached = band->TryGetLockedBlockRef(blockColumn, blockRow)) {
            // The lookup locks the block; without the release, the cache could never evict it.
            cached->DropLock();
            continue;
        }
        // TRUE asks for the block without loading it. A load would ask the band to read, decoding
        // the same block again and overwriting the buffer that copyPlane reads.
        GDALRasterBlock* fresh = band->GetLockedBlockRef(blockColumn, blockRow, TRUE);
        if (fresh == nullptr) {
            continue;  // no room in the cache: that band decodes its block when asked
        }
        copyPlane(other, fresh->GetDataRef());
        fresh->DropLock();
    }
    return CE_None;
}
