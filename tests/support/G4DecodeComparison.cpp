/*
 * Runs Group 4 data through two decoders, one of them switched to stepwise decoding, and compares
 * what they did. Each run is reduced to a G4DecodeRecord, so the comparison needs no access to the
 * decoders. Besides the rows, the record holds the fills and the position in the bit source, which
 * shows a decoder that delivers the right rows but takes too many or too few bits.
 */
#include "G4DecodeComparison.h"

#include <gtest/gtest.h>

namespace qztest {

G4DecodeRecord DecodeOneWay(G4TestDecoder& decoder, std::int32_t width, std::int32_t height,
                            bool stepwise) {
    if (stepwise) decoder.DecodeStepwise();
    G4DecodeRecord record;
    record.decoded = decoder.Decode(width, height);
    record.lines = decoder.lines;
    // Read before the loop below, whose ReadBit calls take further bits.
    record.bitsTaken = decoder.BitsTakenFromFill();
    // A decode that made no lines never primed its bit source.
    if (width > 0 && height > 0) {
        for (int i = 0; i < 40; ++i) record.nextBits += decoder.ReadBit() != 0 ? '1' : '0';
    }
    record.fills = decoder.fills;  // including those the further bits made
    return record;
}

void ExpectSameDecode(const G4DecodeRecord& tables, const G4DecodeRecord& stepwise,
                      const std::string& name) {
    EXPECT_EQ(tables.decoded, stepwise.decoded) << name;
    // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only this
    // function, so the caller still gets its record.
    ASSERT_EQ(tables.lines.size(), stepwise.lines.size()) << name;
    for (std::size_t i = 0; i < tables.lines.size(); ++i) {
        ASSERT_EQ(tables.lines[i].row, stepwise.lines[i].row) << name << ", line " << i;
        ASSERT_EQ(tables.lines[i].elements, stepwise.lines[i].elements) << name << ", line " << i;
        ASSERT_EQ(tables.lines[i].reference, stepwise.lines[i].reference) << name << ", line " << i;
    }
    EXPECT_EQ(tables.fills, stepwise.fills) << name;
    EXPECT_EQ(tables.bitsTaken, stepwise.bitsTaken) << name;
    EXPECT_EQ(tables.nextBits, stepwise.nextBits) << name;
}

G4DecodeRecord ExpectSameDecodeOfData(const Bytes& data, const std::vector<int>& fillSizes,
                                      std::int32_t width, std::int32_t height,
                                      const std::string& name) {
    // Decoding uses up a decoder's input, so each way gets its own over the same data and fill
    // sizes.
    G4TestDecoder tables(data, fillSizes);
    G4TestDecoder stepwise(data, fillSizes);
    G4DecodeRecord record = DecodeOneWay(tables, width, height, false);
    ExpectSameDecode(record, DecodeOneWay(stepwise, width, height, true), name);
    return record;
}

}  // namespace qztest
