// The Group 4 bit source: bit order, the code trees, run lengths, and the fills at the end
// of the data.
#include <gtest/gtest.h>

#include "G4Bits.h"
#include "G4TestDecoder.h"

namespace {

using qztest::Bytes;
using qztest::G4TestDecoder;
using qztest::PackG4Bits;

std::string ReadBits(G4TestDecoder& decoder, int count) {
    std::string bits;
    for (int i = 0; i < count; ++i) bits += decoder.ReadBit() != 0 ? '1' : '0';
    return bits;
}

TEST(G4BitSource, BytesAreReadLeastSignificantBitFirst) {
    G4TestDecoder decoder(Bytes{0x01, 0xAC, 0x80});
    decoder.StartBitSource();
    EXPECT_EQ(ReadBits(decoder, 8), "10000000");
    EXPECT_EQ(ReadBits(decoder, 8), "00110101");
    EXPECT_EQ(ReadBits(decoder, 8), "00000001");

    G4TestDecoder white(Bytes{0xAC});
    white.StartBitSource();
    EXPECT_EQ(white.ReadRunCode(0), 0) << "00110101 is the white run of 0";
}

TEST(G4BitSource, AnyOtherFillOrderReadsMostSignificantBitFirst) {
    G4TestDecoder decoder(Bytes{0x01, 0xAC});  // no more data: then 0 bits
    decoder.StartBitSource(1 << 20, 1);
    EXPECT_EQ(ReadBits(decoder, 8), "00000001");
    EXPECT_EQ(ReadBits(decoder, 8), "10101100");
    EXPECT_EQ(decoder.BitsTakenPastEnd(), 0u);
    EXPECT_EQ(ReadBits(decoder, 16), "0000000000000000");
    EXPECT_EQ(decoder.BitsTakenPastEnd(), 16u);
}

TEST(G4BitSource, RunLengths) {
    struct Case {
        const char* name;
        std::int32_t colour;
        const char* bits;
        std::int32_t run;
        int bitsTaken;
    };
    const Case cases[] = {
        {"white make-up 64, terminating 2", 0, "11011 0111", 66, 9},
        {"black make-up 64, terminating 2", 1, "0000001111 11", 66, 12},
        {"white 1000 is 3", 0, "1000 1111", 3, 4},
        {"black 10 is 3, two bits", 1, "1000 1111", 3, 2},
        {"white 0", 0, "00110101", 0, 8},
        {"black 0", 1, "0000110111", 0, 10},
        {"white 63", 0, "00110100", 63, 8},
        {"black 63", 1, "000001100111", 63, 12},
        {"white 1728", 0, "010011011 00110101", 1728, 17},
        {"black 1728 + 1", 1, "0000001100101 010", 1729, 16},
        {"make-up 64 then 0", 0, "11011 00110101", 64, 13},
        {"2560 + 2560 + 5, white", 0, "000000011111 000000011111 1100", 5125, 28},
        {"2560 + 2560 + 5, black", 1, "000000011111 000000011111 0011", 5125, 28},
        {"extended make-up 1792 and black 0", 1, "00000001000 0000110111", 1792, 21},
        {"make-up words in any order", 0, "11011 000000011111 10010 0111", 64 + 2560 + 128 + 2, 26},
    };
    for (const Case& c : cases) {
        G4TestDecoder decoder(PackG4Bits(std::string(c.bits) + " 1111111111111111"));
        decoder.StartBitSource();
        EXPECT_EQ(decoder.ReadRunLength(c.colour), c.run) << c.name;
        EXPECT_EQ(decoder.BitsTakenFromFill(), c.bitsTaken) << c.name;
    }
}

TEST(G4BitSource, EightZeroBitsAreNoCodeWord) {
    for (std::int32_t colour : {0, 1}) {
        G4TestDecoder decoder(PackG4Bits("00000000 1111"));
        decoder.StartBitSource();
        EXPECT_EQ(decoder.ReadRunLength(colour), qz::CCITTG4Dec::invalidRun) << "colour " << colour;
    }
}

TEST(G4BitSource, EndlessMakeUpWordsStopOnceTheRunCannotFit) {
    // 00110110 is the white make-up word 320; stored least significant bit first it is 0x6C.
    int bytes = 0;
    G4TestDecoder decoder([&bytes] {
        ++bytes;
        return std::uint8_t{0x6C};
    });
    decoder.StartBitSource(1000);
    EXPECT_EQ(decoder.ReadRunLength(0), 1280) << "four words of 320 exceed the width of 1000";
    EXPECT_EQ(bytes, 1024) << "one fill";
}

// The data as fills see it: 1024 bytes each, and after the end the first byte of the last
// fill that delivered data over and over.
TEST(G4BitSource, EndOfData) {
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<int> fills;  // after reading size + 3 bytes: one empty fill ends the data
    };
    const Case cases[] = {
        {"1500 bytes", 1500, {1024, 476, 0}},
        {"1024 bytes", 1024, {1024, 0}},
        {"5 bytes", 5, {5, 0}},
        {"no byte", 0, {0}},
    };
    for (const Case& c : cases) {
        Bytes data(c.size);
        for (std::size_t i = 0; i < c.size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        G4TestDecoder decoder(data);
        decoder.StartBitSource();
        for (std::size_t i = 0; i < c.size; ++i) {
            // Bits come out reversed: reading 8 bits LSB first rebuilds the stored byte.
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= static_cast<unsigned>(decoder.ReadBit()) << bit;
            ASSERT_EQ(byte, data[i]) << c.name << ", byte " << i;
        }
        // The data's last bit is no bit past its end; after it every bit is 0 and counted.
        EXPECT_EQ(decoder.BitsTakenPastEnd(), 0u) << c.name;
        for (int again = 1; again <= 3; ++again) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= static_cast<unsigned>(decoder.ReadBit()) << bit;
            EXPECT_EQ(byte, 0u) << c.name << ", byte " << again << " past the end";
            EXPECT_EQ(decoder.BitsTakenPastEnd(), 8u * static_cast<unsigned>(again)) << c.name;
        }
        EXPECT_EQ(decoder.fills, c.fills) << c.name;
    }
}

TEST(G4BitSource, NoDataAtAllReadsAsZeroBits) {
    G4TestDecoder decoder(Bytes{});
    decoder.StartBitSource();
    EXPECT_EQ(ReadBits(decoder, 40), std::string(40, '0'));
}

}  // namespace
