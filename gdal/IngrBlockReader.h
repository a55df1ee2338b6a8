// The blocks GDAL sees and how each is read through the library.
//
// A tiled file has one block per tile, read with ingr_read_tile. An untiled file has blocks
// of whole rows (a band of rows of about 256 KiB), read with ingr_read_rows: reads in order
// go on where the last one ended, so a sequential pass decodes every row once; a block
// further back makes the library start its decode again. Colour files keep their three
// samples interleaved in one decode; the dataset hands each band its plane of it.
//
// Reads of whole rows (gdal_translate, checksums) go past GDAL's block cache: they take
// strips of whole rows (a row of tiles, or a block's rows) decoded with ingr_read_rows, and
// the reader keeps the last strip, so a read that ends inside a strip and the next one that
// starts there share one decode.
#ifndef INGR_GDAL_INGRBLOCKREADER_H
#define INGR_GDAL_INGRBLOCKREADER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpl_error.h"
#include "ingr/ingr.h"

class IngrBlockReader {
public:
    IngrBlockReader(ingr_image* image, const ingr_info& info, std::string fileName);

    int BlockWidth() const { return blockWidth_; }
    int BlockHeight() const { return blockHeight_; }
    // Bytes of one block of one band.
    std::size_t BandBlockBytes() const;

    // Reads block (column, row) of all bands, samples interleaved, blockWidth samples per row
    // apart; the part of an edge block outside the image is zero. Returns null after a GDAL
    // error when the library refuses the read. A damaged file reads, with one warning that
    // names the damage.
    const unsigned char* ReadInterleaved(int blockColumn, int blockRow);

    // The same for a one-band file, straight into `block` (BandBlockBytes() bytes).
    CPLErr ReadSingleBand(int blockColumn, int blockRow, void* block);

    // The strip that holds `row`, all bands interleaved, RowBytes() apart; its first row
    // and row count in `firstRow` and `rows`. Null after a GDAL error, or when a strip would
    // take more memory than the reader allows itself (then blocks serve the read).
    const unsigned char* StripHolding(std::uint32_t row, std::uint32_t& firstRow,
                                      std::uint32_t& rows);
    bool HasStrips() const { return stripRows_ != 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(info_.width) * pixelBytes_; }

private:
    // A library read into (buffer, stride) with the given flags.
    using LibraryRead = std::function<ingr_status(void*, std::size_t, unsigned, ingr_error&)>;
    // Runs `read` for a region of width x rows into `buffer`; bilevel samples are read packed
    // and spread here (see BitExpansion.h).
    CPLErr ReadExpanded(std::uint32_t width, std::uint32_t rows, unsigned char* buffer,
                        std::size_t stride, const LibraryRead& read);
    CPLErr CheckRead(ingr_status status, const ingr_error& error);
    CPLErr ReadInto(int blockColumn, int blockRow, unsigned char* buffer);
    void WarnOfDamage();

    ingr_image* image_;  // owned by the dataset
    ingr_info info_;
    std::string fileName_;
    int blockWidth_ = 0;
    int blockHeight_ = 0;
    std::size_t pixelBytes_ = 0;  // all bands of one pixel
    std::vector<unsigned char> interleaved_;
    std::vector<unsigned char> packed_;  // bilevel rows as the library packs them
    std::uint32_t stripRows_ = 0;        // 0: no strips for this image
    std::vector<unsigned char> strip_;
    std::uint32_t stripFirstRow_ = 0;
    bool stripValid_ = false;
    bool damageReported_ = false;
};

#endif
