/*
 * Makes JPEG-tiled pictures and the pixels expected from them, both through libjpeg.
 * JpegTiledPicture samples the pixel function over whole tiles, codes each one and gives the
 * builder only the bytes from scanStart on, while the complete streams stay in codes. Expected
 * decodes those streams and crops them to the picture. The codes must stay in row-by-row tile
 * order, because a tile's place is derived from its index alone. WithJpegQualityPacket works
 * later, on the bytes of a file with at least three header blocks.
 */
#include "JpegTiles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// jpeglib.h needs FILE and size_t first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace qztest {

namespace {

// ITU-T T.81 Annex K.1, natural order.
constexpr unsigned annexKLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr unsigned annexKChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Scaled to 60 % as libjpeg scales, then halved at quality 30, rounding down.
void TileTable(const unsigned (&annexK)[64], std::uint16_t quality, unsigned (&table)[64]) {
    for (int i = 0; i < 64; ++i) {
        // 16 becomes 1010 / 100 = 10, and 5 at quality 30; 11 becomes 7, then 3. The smallest
        // entry, 10, ends at 3, so no divisor reaches zero.
        table[i] = (annexK[i] * 60 + 50) / 100;
        if (quality == 30) table[i] /= 2;
    }
}

std::size_t ScanStart(const Bytes& stream) {
    std::size_t at = 2;  // past SOI
    // Each segment is two marker bytes and a big-endian length that counts itself but not the
    // marker. A segment at 2 with length 67 therefore puts the next one at 71.
    while (at + 4 <= stream.size() && stream[at] == 0xFF) {
        const std::size_t length = std::size_t{stream[at + 2]} << 8 | stream[at + 3];
        // The coded data begins directly behind the start-of-scan header.
        if (stream[at + 1] == 0xDA) return at + 2 + length;
        at += 2 + length;
    }
    throw std::runtime_error("libjpeg wrote no scan header");
}

}  // namespace

JpegTileCode EncodeJpegTile(bool colour, std::uint32_t tileSize, std::uint16_t quality,
                            const Bytes& pixels) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // The standard error manager ends the process on a fatal error, so the calls below have no
    // failure path of their own.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    // Given a null buffer, libjpeg allocates one itself and enlarges it as needed. Pointer and
    // size are final only after jpeg_finish_compress, and the buffer is the caller's to free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = tileSize;
    c.image_height = tileSize;
    c.input_components = colour ? 3 : 1;
    c.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set before this call, and everything that
    // overrides a default comes after it.
    jpeg_set_defaults(&c);  // Annex K's typical Huffman tables, YCbCr for colour
    c.write_JFIF_header = FALSE;
    // Huffman tables fitted to one tile would be lost, since TileBytes drops the headers that
    // carry them.
    c.optimize_coding = FALSE;
    c.dct_method = JDCT_ISLOW;
    unsigned table[64];
    TileTable(annexKLuminance, quality, table);
    // A scale of 100 takes the table as computed; TRUE keeps its entries within baseline's 8 bits.
    jpeg_add_quant_table(&c, 0, table, 100, TRUE);
    TileTable(annexKChrominance, quality, table);
    jpeg_add_quant_table(&c, 1, table, 100, TRUE);
    if (colour) {
        // Chroma is halved across but not down, in place of libjpeg's default of halving both
        // ways.
        c.comp_info[0].h_samp_factor = 2;
        c.comp_info[0].v_samp_factor = 1;
        for (int k = 0; k < 3; ++k) {
            if (k > 0) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
            c.comp_info[k].quant_tbl_no = k == 0 ? 0 : 1;
            c.comp_info[k].dc_tbl_no = c.comp_info[k].ac_tbl_no = k == 0 ? 0 : 1;
        }
    }
    jpeg_start_compress(&c, TRUE);
    const std::size_t lineBytes = std::size_t{tileSize} * (colour ? 3 : 1);
    Bytes line(lineBytes);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes rows through a non-const pointer, so each line is copied out of the const
        // input first.
        std::copy_n(pixels.begin() + static_cast<long>(c.next_scanline * lineBytes), lineBytes,
                    line.begin());
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    JpegTileCode code;
    code.stream.assign(out, out + outSize);
    std::free(out);
    jpeg_destroy_compress(&c);
    code.scanStart = ScanStart(code.stream);
    return code;
}

Bytes DecodeJpegStream(const Bytes& stream, bool colour) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header picks an output colour space itself, so this choice has to follow it. The
    // output dimensions used below are set by jpeg_start_decompress.
    d.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    const std::size_t lineBytes =
        std::size_t{d.output_width} * static_cast<std::size_t>(d.output_components);
    Bytes lines(lineBytes * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = lines.data() + std::size_t{d.output_scanline} * lineBytes;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return lines;
}

JpegTiledFile JpegTiledPicture(bool colour, std::uint32_t width, std::uint32_t height,
                               std::uint32_t tileSize, std::uint16_t quality,
                               const JpegPixel& pixel) {
    JpegTiledFile file{TiledFileBuilder(width, height, tileSize, colour ? 31 : 30), {}, colour};
    file.builder.header.wordsToFollow = 0x02FE;  // three blocks: the third for a packet
    file.builder.header.scanlineOrientation = 4;
    const std::size_t components = colour ? 3 : 1;
    for (std::uint32_t row = 0; row < file.builder.TilesDown(); ++row) {
        for (std::uint32_t column = 0; column < file.builder.TilesAcross(); ++column) {
            Bytes pixels;
            pixels.reserve(std::size_t{tileSize} * tileSize * components);
            for (std::uint32_t y = 0; y < tileSize; ++y) {
                for (std::uint32_t x = 0; x < tileSize; ++x) {
                    // Coordinates run to the end of the tile: a picture 600 wide in tiles of 256
                    // asks for x up to 767.
                    const auto value = pixel(column * tileSize + x, row * tileSize + y);
                    pixels.insert(pixels.end(), value.begin(),
                                  value.begin() + static_cast<long>(components));
                }
            }
            file.codes.push_back(EncodeJpegTile(colour, tileSize, quality, pixels));
            file.builder.tiles[file.codes.size() - 1].data = file.codes.back().TileBytes();
        }
    }
    return file;
}

Bytes JpegTiledFile::Expected() const {
    const std::uint32_t width = builder.header.pixelsPerLine;
    const std::uint32_t height = builder.header.numberOfLines;
    const std::uint32_t tileSize = builder.tileSize;
    const std::size_t components = colour ? 3 : 1;
    Bytes picture(std::size_t{width} * height * components);
    for (std::size_t index = 0; index < codes.size(); ++index) {
        const Bytes tile = DecodeJpegStream(codes[index].stream, colour);
        // With 3 tiles across and tiles of 256, index 4 lies at x0 = 256, y0 = 256.
        const std::uint32_t x0 =
            static_cast<std::uint32_t>(index % builder.TilesAcross()) * tileSize;
        const std::uint32_t y0 =
            static_cast<std::uint32_t>(index / builder.TilesAcross()) * tileSize;
        // In a picture 600 wide the third column starts at 512 and contributes 88 pixels; the rest
        // of its tile is discarded. The loop over y cuts the bottom row likewise.
        const std::uint32_t w = std::min(tileSize, width - x0);
        for (std::uint32_t y = y0; y < std::min(y0 + tileSize, height); ++y) {
            std::copy_n(
                tile.begin() + static_cast<long>((y - y0) * tileSize * components), w * components,
                picture.begin() + static_cast<long>((std::size_t{y} * width + x0) * components));
        }
    }
    return picture;
}

Bytes WithJpegQualityPacket(Bytes file, std::uint16_t quality, bool afterOtherPacket) {
    std::size_t at = 1024;
    // Set before `at` moves on, so it points to the first packet, whichever that is.
    PutLE32At(file, 512 + 28, static_cast<std::uint32_t>(at));
    if (afterOtherPacket) {
        // Another application's packet of 24 bytes: type 1, sub type 3, 16 bytes follow.
        PutLE16At(file, at, 1);
        PutLE16At(file, at + 2, 3);
        PutLE32At(file, at + 4, 16);
        for (std::size_t i = 8; i < 24; ++i) file[at + i] = 0xAB;
        at += 24;
    }
    PutLE16At(file, at, 2);
    PutLE16At(file, at + 2, 12);
    // The 32 bytes counted here follow the packet's first 8, which makes the 40 added at the end.
    PutLE32At(file, at + 4, 32);
    PutLE16At(file, at + 8, 0);
    PutLE16At(file, at + 10, quality);
    // The span from 1024 to the end of the last packet: 40 bytes alone, 64 behind the other
    // packet.
    PutLE32At(file, 512 + 32, static_cast<std::uint32_t>(at + 40 - 1024));
    return file;
}

}  // namespace qztest
