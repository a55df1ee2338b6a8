/*
 * Supplies the fixed quantisation and Huffman tables of JPEG tiles and writes them out as the
 * markers that go before a tile's bare scan. The tables are constants; the quality decides only
 * whether the quantisation entries are halved. The header writer fetches them through the same two
 * functions the tile encoder configures libjpeg with, so a header built here describes the tables
 * a tile of the same quality was coded with. Quantisation entries are held row by row and
 * reordered through the zigzag table only as they are written.
 */
#include "core/codings/jpeg/JpegTables.h"

#include <array>

namespace qz {

namespace {

// Natural order, quality rule not yet applied.
constexpr std::uint16_t luminance[64] = {
    10, 7,  6,  10, 14, 24, 31, 37,  //
    7,  7,  8,  11, 16, 35, 36, 33,  //
    8,  8,  10, 14, 24, 34, 41, 34,  //
    8,  10, 13, 17, 31, 52, 48, 37,  //
    11, 13, 22, 34, 41, 65, 62, 46,  //
    14, 21, 33, 38, 49, 62, 68, 55,  //
    29, 38, 47, 52, 62, 73, 72, 61,  //
    43, 55, 57, 59, 67, 60, 62, 59,
};
constexpr std::uint16_t chrominance[64] = {
    10, 11, 14, 28, 59, 59, 59, 59,  //
    11, 13, 16, 40, 59, 59, 59, 59,  //
    14, 16, 34, 59, 59, 59, 59, 59,  //
    28, 40, 59, 59, 59, 59, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,
};

// Both DC tables share these values; they differ only in how many codes each length has.
constexpr std::uint8_t dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Each value holds a run of zero coefficients in its high four bits and the bit size of the next
// coefficient in its low four. The order is part of the coding: a value's place decides its code
// word, so the list must not be sorted.
constexpr std::uint8_t acLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr std::uint8_t acChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Indexed by class, then table. The sixteen counts of a table must add up to its value count,
// since the header writes both: for the first, 1 + 5 + 6 x 1 = 12.
constexpr JpegHuffmanTable typicalTables[2][2] = {
    {
        {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, dcValues, 12},
        {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, dcValues, 12},
    },
    {
        {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, acLuminanceValues, 162},
        {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, acChrominanceValues, 162},
    },
};

// zigzag[k]: the natural position of the k-th coefficient in zigzag order, as DQT stores
// them: the anti-diagonals of the 8 x 8 block, alternately walked up and down.
constexpr std::array<std::uint8_t, 64> ZigzagOrder() {
    std::array<std::uint8_t, 64> order{};
    std::size_t k = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int i = 0; i <= diagonal; ++i) {
            // Even diagonals run upwards from the left edge, odd ones downwards from the top.
            // Diagonal 1 gives positions 1 and 8, diagonal 2 starts at row 2, column 0, which is
            // 16.
            const int row = diagonal % 2 == 0 ? diagonal - i : i;
            const int column = diagonal - row;
            // From diagonal 8 on, the walk's ends lie outside the block and are skipped; diagonal
            // 14 keeps only row 7, column 7.
            if (row < 8 && column < 8) order[k++] = static_cast<std::uint8_t>(8 * row + column);
        }
    }
    return order;
}
constexpr std::array<std::uint8_t, 64> zigzag = ZigzagOrder();
static_assert(zigzag[1] == 1 && zigzag[2] == 8 && zigzag[3] == 16 && zigzag[63] == 63);

// Appends to the caller's array, which must outlive it. The capacity is not checked here, so what
// is written has to fit.
class MarkerWriter {
public:
    explicit MarkerWriter(std::uint8_t (&out)[jpegTileHeaderCapacity]) : out_(out) {}
    void Byte(unsigned value) { out_[size_++] = static_cast<std::uint8_t>(value); }
    void Word(unsigned value) {
        Byte(value >> 8);
        Byte(value & 0xFF);
    }
    // The length field counts its own two bytes but not the marker's: a payload of 65 is written
    // as 67.
    void Marker(unsigned code, std::size_t payload) {
        Byte(0xFF);
        Byte(code);
        Word(static_cast<unsigned>(payload + 2));
    }
    std::size_t Size() const { return size_; }

private:
    std::uint8_t (&out_)[jpegTileHeaderCapacity];
    std::size_t size_ = 0;
};

}  // namespace

void JpegQuantisationTable(int table, std::uint16_t quality, std::uint16_t (&values)[64]) {
    const std::uint16_t* base = table == 0 ? luminance : chrominance;
    // Halving drops the remainder, so 7 becomes 3. The smallest entry is 6, so none becomes zero.
    for (int i = 0; i < 64; ++i) {
        values[i] =
            JpegQualityVerified(quality) ? static_cast<std::uint16_t>(base[i] / 2) : base[i];
    }
}

bool JpegQualityVerified(std::uint16_t quality) {
    return quality == 30;
}

const JpegHuffmanTable& JpegTypicalHuffmanTable(int tableClass, int table) {
    return typicalTables[tableClass != 0 ? 1 : 0][table != 0 ? 1 : 0];
}

// The size depends only on `colour`: 306 bytes for grey and 589 for colour, both within the
// capacity. Larger tables or further markers must keep it so.
std::size_t WriteJpegTileHeader(bool colour, std::uint32_t tileSize, std::uint16_t quality,
                                std::uint8_t (&header)[jpegTileHeaderCapacity]) {
    const int tables = colour ? 2 : 1;
    const int components = colour ? 3 : 1;
    MarkerWriter out(header);
    out.Byte(0xFF);
    out.Byte(0xD8);  // SOI
    // One segment carries all the tables, each as a number byte and 64 entries.
    out.Marker(0xDB, 65 * std::size_t(tables));
    for (int t = 0; t < tables; ++t) {
        std::uint16_t values[64];
        JpegQuantisationTable(t, quality, values);
        // 8-bit entries only: the tables here never exceed 255.
        out.Byte(static_cast<unsigned>(t));
        for (const std::uint8_t natural : zigzag) out.Byte(values[natural]);
    }
    // The segment's length comes before its contents, so the sizes are added up first. Each table
    // takes a class and number byte, 16 counts and its values: 29 + 179 = 208 bytes for grey.
    std::size_t huffmanBytes = 0;
    for (int t = 0; t < tables; ++t) {
        for (int c = 0; c < 2; ++c) huffmanBytes += 17 + JpegTypicalHuffmanTable(c, t).valueCount;
    }
    out.Marker(0xC4, huffmanBytes);
    for (int t = 0; t < tables; ++t) {
        for (int c = 0; c < 2; ++c) {
            const JpegHuffmanTable& h = JpegTypicalHuffmanTable(c, t);
            out.Byte(static_cast<unsigned>(c << 4 | t));
            for (const std::uint8_t count : h.counts) out.Byte(count);
            for (std::size_t i = 0; i < h.valueCount; ++i) out.Byte(h.values[i]);
        }
    }
    // SOF0: baseline, 8-bit; components 1, 2, 3 (Y, Cb, Cr); Y 2 x 1 or grey 1 x 1.
    out.Marker(0xC0, 6 + 3 * std::size_t(components));
    out.Byte(8);
    // Height, then width. Only the low 16 bits are written, hence the limit on the tile size.
    out.Word(tileSize);
    out.Word(tileSize);
    out.Byte(static_cast<unsigned>(components));
    for (int c = 0; c < components; ++c) {
        out.Byte(static_cast<unsigned>(c + 1));
        // Horizontal sampling is in the high four bits, vertical in the low four.
        out.Byte(colour && c == 0 ? 0x21 : 0x11);
        out.Byte(c == 0 ? 0 : 1);
    }
    // SOS: every component, tables as above, the whole spectrum without successive
    // approximation.
    out.Marker(0xDA, 4 + 2 * std::size_t(components));
    out.Byte(static_cast<unsigned>(components));
    for (int c = 0; c < components; ++c) {
        out.Byte(static_cast<unsigned>(c + 1));
        // The DC table's number is in the high four bits, the AC table's in the low four.
        out.Byte(c == 0 ? 0x00 : 0x11);
    }
    out.Byte(0);
    out.Byte(63);
    out.Byte(0);
    return out.Size();
}

}  // namespace qz
