// The blocks GDAL sees and how each is read through the library.
//
// A tiled file has one block per tile, read with ingr_read_tile. An untiled file has blocks
// of whole rows (a band of rows of about 256 KiB), read with ingr_read_rows: reads in order
// go on where the last one ended, so a sequential pass decodes every row once; a block
// further back makes the library start its decode again. Colour files keep their three
// samples interleaved in one decode; the dataset hands each band its plane of it.
#ifndef INGR_GDAL_INGRBLOCKREADER_H
#define INGR_GDAL_INGRBLOCKREADER_H

#include <cstddef>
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

private:
    CPLErr ReadInto(int blockColumn, int blockRow, unsigned char* buffer);
    void WarnOfDamage();

    ingr_image* image_;  // owned by the dataset
    ingr_info info_;
    std::string fileName_;
    int blockWidth_ = 0;
    int blockHeight_ = 0;
    std::size_t pixelBytes_ = 0;  // all bands of one pixel
    std::vector<unsigned char> interleaved_;
    bool damageReported_ = false;
};

#endif
