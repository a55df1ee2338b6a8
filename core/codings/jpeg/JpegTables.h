// The JPEG coding of JPEG tiles (tile types 30 and 31). A tile stores one bare baseline
// scan: its entropy-coded data and the closing EOI marker, without SOI, tables, frame or
// scan header. What those would say is fixed for every tile of a file:
// - the frame: 8-bit samples, tile size x tile size; grey: one component; colour: Y, Cb and
//   Cr (JFIF's YCbCr) in that order, Y sampled 2 x 1 and Cb and Cr 1 x 1, in one interleaved
//   scan; no restart markers;
// - Huffman tables: the typical tables of ITU-T T.81 Annex K.3, luminance as tables 0 (Y,
//   grey), chrominance as tables 1 (Cb, Cr);
// - quantisation tables 0 (luminance) and 1 (chrominance): those of T.81 Annex K scaled to
//   60 %, and at quality 30 (the quality of every file seen) each entry halved, rounding
//   down. At other qualities the tables are taken unhalved; that reading is unverified.
#ifndef QZ_JPEG_JPEG_TABLES_H
#define QZ_JPEG_JPEG_TABLES_H

#include <cstddef>
#include <cstdint>

namespace qz {

// The quantisation table `table` (0 luminance, 1 chrominance) for `quality`, in natural
// (row by row) order.
void JpegQuantisationTable(int table, std::uint16_t quality, std::uint16_t (&values)[64]);

// Whether the tables of `quality` are known for sure (only 30 is).
bool JpegQualityVerified(std::uint16_t quality);

// A Huffman table as a DHT marker carries it: the number of codes of each length 1 to 16,
// then the values in code order.
struct JpegHuffmanTable {
    std::uint8_t counts[16];
    const std::uint8_t* values;
    std::size_t valueCount;
};
// Class 0 (DC) or 1 (AC) of table 0 (luminance) or 1 (chrominance).
const JpegHuffmanTable& JpegTypicalHuffmanTable(int tableClass, int table);

// The markers a standalone stream of one tile begins with: SOI, DQT, DHT, SOF0 and SOS, so
// that the tile's bytes follow them as the scan's data. At most jpegTileHeaderCapacity
// bytes; returns how many were written. `tileSize` is at most 65535.
constexpr std::size_t jpegTileHeaderCapacity = 1024;
std::size_t WriteJpegTileHeader(bool colour, std::uint32_t tileSize, std::uint16_t quality,
                                std::uint8_t (&header)[jpegTileHeaderCapacity]);

}  // namespace qz

#endif
