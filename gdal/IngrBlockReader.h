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
//
// Upright (the UPRIGHT=YES open option, for a file whose orientation flips or turns its
// picture): the rows GDAL sees are the upright picture's. Its stored lines may run bottom
// to top or be columns, which no read of rows in order gives, so the whole upright picture
// is decoded once, at the first read (bilevel packed 8 pixels to a byte), and kept; blocks
// are bands of its rows.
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
    // `upright`: the upright picture of a file whose orientation is not the stored order.
    IngrBlockReader(ingr_image* image, const ingr_info& info, std::string fileName, bool upright);

    // The size of the picture GDAL sees (upright: turned sizes swapped).
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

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
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * pixelBytes_; }

private:
    // A library read into (buffer, stride) with the given flags.
    using LibraryRead = std::function<ingr_status(void*, std::size_t, unsigned, ingr_error&)>;
    // Runs `read` for a region of width x rows into `buffer`; bilevel samples are read packed
    // and spread here (see BitExpansion.h).
    CPLErr ReadExpanded(std::uint32_t width, std::uint32_t rows, unsigned char* buffer,
                        std::size_t stride, const LibraryRead& read);
    CPLErr CheckRead(ingr_status status, const ingr_error& error);
    // Rows first .. first + count - 1 of the picture GDAL sees, as ingr_read_rows gives
    // stored rows.
    ingr_status ReadRows(std::uint32_t first, std::uint32_t count, void* buffer, std::size_t stride,
                         unsigned flags, ingr_error& error);
    ingr_status DecodeUpright(unsigned flags, ingr_error& error);
    CPLErr ReadInto(int blockColumn, int blockRow, unsigned char* buffer);
    void WarnOfDamage();

    ingr_image* image_;  // owned by the dataset
    ingr_info info_;
    std::string fileName_;
    bool upright_ = false;
    bool tiled_ = false;  // blocks are the file's tiles
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<unsigned char> uprightRows_;  // upright: the whole picture, once read
    std::size_t uprightRowBytes_ = 0;
    bool uprightRead_ = false;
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
