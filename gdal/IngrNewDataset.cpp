/*
 * Makes a new raster file whose blocks GDAL may write in any order, although the library's writer
 * takes rows from the top down. Until closing, the bands keep their samples in a scratch file of
 * plain rows, interleaved by pixel, which they reach through ReadScratchRows and WriteScratchRows.
 * The destructor flushes the block cache into that file, has WriteFile pass the rows to the
 * library in order, and then deletes it. Fields such as the geotransform can therefore still be
 * set after pixels are written.
 */
#include "IngrNewDataset.h"

#include <algorithm>
#include <cstring>

#include "IngrSource.h"

namespace {

constexpr std::size_t blockBytesWanted = std::size_t{1} << 20;

// Abandons a writer that WriteFile gives up before ingr_finish has taken it.
struct WriterCloser {
    void operator()(ingr_writer* writer) const { ingr_abandon(writer); }
};

// The codes Create accepts; its error message lists the same ones.
bool CreatedByCreate(std::uint32_t code) {
    return (code >= 2 && code <= 6) || code == 28;
}

}  // namespace

GDALDataset* IngrNewDataset::Create(const char* fileName, int width, int height, int bands,
                                    GDALDataType type, char** options) {
    // This also keeps rowBytes_ above zero, which the block size below divides by.
    if (width < 1 || height < 1) {
        CPLError(CE_Failure, CPLE_IllegalArg, "INGR: a picture of %d x %d cannot be written", width,
                 height);
        return nullptr;
    }
    IngrTypeChoice choice;
    if (!ChooseIngrType(type, bands, false, options, choice)) return nullptr;
    if (choice.tiled || !CreatedByCreate(choice.dataType)) {
        CPLError(CE_Failure, CPLE_NotSupported,
                 "INGR: Create writes the uncompressed data types 2, 3, 4, 5, 6 and 28, untiled; "
                 "data type %u%s is written by CreateCopy (gdal_translate)",
                 choice.dataType, choice.tiled ? " in tiles" : "");
        return nullptr;
    }
    // The bands use choice.gdalType while rowBytes_ is computed from `type`, so the two must
    // agree.
    if (type != choice.gdalType) {
        CPLError(CE_Failure, CPLE_NotSupported, "INGR: data type %u holds %s samples, not %s",
                 choice.dataType, GDALGetDataTypeName(choice.gdalType), GDALGetDataTypeName(type));
        return nullptr;
    }
    // The output is made now, so that a path that cannot be written fails here.
    VSILFILE* probe = VSIFOpenL(fileName, "wb");
    if (probe == nullptr) {
        CPLError(CE_Failure, CPLE_OpenFailed, "INGR: %s cannot be created", fileName);
        return nullptr;
    }
    VSIFCloseL(probe);

    std::unique_ptr<IngrNewDataset> dataset(new IngrNewDataset());
    dataset->fileName_ = fileName;
    // The dataset's address keeps the names of in-memory scratch files apart while several
    // datasets are open.
    dataset->scratchName_ =
        IsVirtualFileName(fileName)
            ? CPLSPrintf("/vsimem/ingr-new-%p.raw", static_cast<void*>(dataset.get()))
            : std::string(fileName) + ".ingr-rows.tmp";
    dataset->scratch_ = VSIFOpenL(dataset->scratchName_.c_str(), "w+b");
    if (dataset->scratch_ == nullptr) {
        CPLError(CE_Failure, CPLE_OpenFailed, "INGR: the scratch file %s cannot be created",
                 dataset->scratchName_.c_str());
        // Takes away the empty file that the probe left.
        VSIUnlink(fileName);
        return nullptr;
    }
    dataset->choice_ = choice;
    dataset->rowBytes_ = static_cast<std::size_t>(width) *
                         static_cast<std::size_t>(GDALGetDataTypeSizeBytes(type) * bands);
    dataset->nRasterXSize = width;
    dataset->nRasterYSize = height;
    dataset->eAccess = GA_Update;
    // As many whole rows as fit in blockBytesWanted, at least one and at most the height: 1000
    // pixels of 3 bytes make 3000 bytes a row, so 349 rows.
    const int blockRows = static_cast<int>(std::clamp<std::size_t>(
        blockBytesWanted / dataset->rowBytes_, 1, static_cast<std::size_t>(height)));
    // The band constructor reads the choice and the raster size, so both are set before this;
    // SetBand passes the band to the dataset.
    for (int band = 1; band <= bands; ++band)
        dataset->SetBand(band, new IngrNewBand(dataset.get(), band, blockRows));
    return dataset.release();
}

IngrNewDataset::~IngrNewDataset() {
    // Cached blocks reach the scratch file through IWriteBlock, so this comes while the file is
    // open and before WriteFile reads it.
    FlushCache(true);
    if (scratch_ != nullptr) {
        // A failed write leaves no partial output behind.
        if (!WriteFile()) VSIUnlink(fileName_.c_str());
        VSIFCloseL(scratch_);
        VSIUnlink(scratchName_.c_str());
    }
}

// The six numbers are copied even when none were set; the return value tells the caller which it
// is.
CPLErr IngrNewDataset::GetGeoTransform(double* transform) {
    std::copy(geoTransform_.begin(), geoTransform_.end(), transform);
    return hasGeoTransform_ ? CE_None : CE_Failure;
}

CPLErr IngrNewDataset::SetGeoTransform(double* transform) {
    std::copy(transform, transform + 6, geoTransform_.begin());
    hasGeoTransform_ = true;
    return CE_None;
}

// `rows` must hold `count` full rows. The scratch file reaches just as far as the last row
// written, so rows beyond it come back as zeros and a picture written in part still closes with
// its full height.
bool IngrNewDataset::ReadScratchRows(int first, int count, GByte* rows) {
    const std::size_t bytes = rowBytes_ * static_cast<std::size_t>(count);
    if (VSIFSeekL(scratch_, static_cast<vsi_l_offset>(first) * rowBytes_, SEEK_SET) != 0)
        return false;
    const std::size_t got = VSIFReadL(rows, 1, bytes, scratch_);
    std::memset(rows + got, 0, bytes - got);  // past the end of what was written
    return true;
}

bool IngrNewDataset::WriteScratchRows(int first, int count, const GByte* rows) {
    const std::size_t bytes = rowBytes_ * static_cast<std::size_t>(count);
    return VSIFSeekL(scratch_, static_cast<vsi_l_offset>(first) * rowBytes_, SEEK_SET) == 0 &&
           VSIFWriteL(rows, 1, bytes, scratch_) == bytes;
}

bool IngrNewDataset::WriteFile() {
    ingr_picture picture = IngrPictureOf(choice_, nRasterXSize, nRasterYSize);
    std::vector<ingr_rgb> table;
    if (!TakeDatasetFields(*this, picture, table)) return false;
    VSILFILE* file = VSIFOpenL(fileName_.c_str(), "wb");
    if (file == nullptr) {
        CPLError(CE_Failure, CPLE_OpenFailed, "INGR: %s cannot be created", fileName_.c_str());
        return false;
    }
    const ingr_write_callbacks callbacks = VsiCallbacks(file);
    ingr_writer* made = nullptr;
    ingr_error error{};
    bool written = ingr_create_callbacks(&callbacks, &picture, &made, &error) == INGR_OK;
    // Owns the writer from here, so an early failure in the loop abandons it.
    std::unique_ptr<ingr_writer, WriterCloser> writer(made);
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(
        blockBytesWanted / rowBytes_, 1, static_cast<std::size_t>(nRasterYSize)));
    std::vector<GByte> rows;
    if (written) rows.resize(rowBytes_ * static_cast<std::size_t>(bandRows));
    for (int y = 0; written && y < nRasterYSize; y += bandRows) {
        const int count = std::min(bandRows, nRasterYSize - y);
        written = ReadScratchRows(y, count, rows.data()) &&
                  ingr_write_rows(writer.get(), static_cast<std::uint32_t>(count), rows.data(),
                                  rowBytes_, 0, &error) == INGR_OK;
    }
    // release() hands the writer over, so WriterCloser does not abandon it as well.
    if (written) written = ingr_finish(writer.release(), &error) == INGR_OK;
    if (!written)
        CPLError(CE_Failure, CPLE_FileIO, "INGR: %s: %s", fileName_.c_str(), error.message);
    // The writer works on `file` through its callbacks, so it goes before the file is closed.
    writer.reset();
    // Buffered bytes may fail to reach the disk as late as this, so closing counts as part of the
    // write; an earlier failure has already been reported.
    if (VSIFCloseL(file) != 0 && written) {
        CPLError(CE_Failure, CPLE_FileIO, "INGR: %s cannot be written", fileName_.c_str());
        written = false;
    }
    return written;
}

IngrNewBand::IngrNewBand(IngrNewDataset* dataset, int bandNumber, int blockRows) {
    poDS = dataset;
    nBand = bandNumber;
    eDataType = dataset->Choice().gdalType;
    nRasterXSize = dataset->GetRasterXSize();
    nRasterYSize = dataset->GetRasterYSize();
    // Blocks span the full width, so there is one block column and the methods below ignore its
    // number.
    nBlockXSize = nRasterXSize;
    nBlockYSize = blockRows;
    eAccess = GA_Update;
}

IngrNewBand::~IngrNewBand() = default;

// The last block may be shorter: 1000 rows in blocks of 349 give 349, 349 and 302.
int IngrNewBand::BlockRows(int blockRow) const {
    return std::min(nBlockYSize, nRasterYSize - blockRow * nBlockYSize);
}

CPLErr IngrNewBand::IReadBlock(int, int blockRow, void* block) {
    const int count = BlockRows(blockRow);
    const std::size_t rowBytes = Dataset().RowBytes();
    rows_.resize(rowBytes * static_cast<std::size_t>(nBlockYSize));
    if (!Dataset().ReadScratchRows(blockRow * nBlockYSize, count, rows_.data())) {
        CPLError(CE_Failure, CPLE_FileIO, "INGR: the scratch rows cannot be read");
        return CE_Failure;
    }
    const int sampleBytes = GDALGetDataTypeSizeBytes(eDataType);
    const int bands = Dataset().Choice().bands;
    // Picks one band out of the interleaved rows: for band 2 of three with one-byte samples, it
    // starts at byte 1 and steps by 3.
    GDALCopyWords64(rows_.data() + (nBand - 1) * sampleBytes, eDataType, sampleBytes * bands, block,
                    eDataType, sampleBytes, static_cast<GPtrDiff_t>(nBlockXSize) * count);
    return CE_None;
}

// Rows hold all bands together, so one band's block is merged into the rows read back from the
// scratch file. A single band fills its rows completely and needs no read.
CPLErr IngrNewBand::IWriteBlock(int, int blockRow, void* block) {
    const int count = BlockRows(blockRow);
    const int first = blockRow * nBlockYSize;
    const std::size_t rowBytes = Dataset().RowBytes();
    const int sampleBytes = GDALGetDataTypeSizeBytes(eDataType);
    const int bands = Dataset().Choice().bands;
    rows_.resize(rowBytes * static_cast<std::size_t>(nBlockYSize));
    // The other bands' samples of these rows stay as they are.
    if (bands > 1 && !Dataset().ReadScratchRows(first, count, rows_.data())) {
        CPLError(CE_Failure, CPLE_FileIO, "INGR: the scratch rows cannot be read");
        return CE_Failure;
    }
    GDALCopyWords64(block, eDataType, sampleBytes, rows_.data() + (nBand - 1) * sampleBytes,
                    eDataType, sampleBytes * bands, static_cast<GPtrDiff_t>(nBlockXSize) * count);
    // Writes `count` rows, not nBlockYSize, so that a short last block does not run past the
    // picture.
    if (!Dataset().WriteScratchRows(first, count, rows_.data())) {
        CPLError(CE_Failure, CPLE_FileIO, "INGR: the scratch rows cannot be written");
        return CE_Failure;
    }
    return CE_None;
}

CPLErr IngrNewBand::SetColorTable(GDALColorTable* table) {
    // Keeps a copy, as the caller's table remains the caller's; null removes the table.
    colourTable_.reset(table != nullptr ? table->Clone() : nullptr);
    return CE_None;
}

GDALColorInterp IngrNewBand::GetColorInterpretation() {
    // GDAL numbers red, green and blue in sequence, so band 2 gives GCI_GreenBand.
    if (Dataset().Choice().bands == 3) return static_cast<GDALColorInterp>(GCI_RedBand + nBand - 1);
    return colourTable_ != nullptr ? GCI_PaletteIndex : GCI_GrayIndex;
}
