// Decoding the same Group 4 data with the table-driven line decoder and with the bit-by-bit
// reference, and checking that both delivered the same rows after the same bits.
#ifndef QZ_TESTS_G4_DECODE_COMPARISON_H
#define QZ_TESTS_G4_DECODE_COMPARISON_H

#include <string>
#include <vector>

#include "G4TestDecoder.h"

namespace qztest {

// What one decode did: the rows and elements it delivered, the fills it made, where it
// stopped in the present fill, and the bits that follow there.
struct G4DecodeRecord {
    bool decoded = false;
    std::vector<G4TestDecoder::Line> lines;
    std::vector<int> fills;
    int bitsTaken = 0;
    std::string nextBits;
};

G4DecodeRecord DecodeOneWay(G4TestDecoder& decoder, std::int32_t width, std::int32_t height,
                            bool stepwise);

// Adds a test failure for every difference.
void ExpectSameDecode(const G4DecodeRecord& tables, const G4DecodeRecord& stepwise,
                      const std::string& name);

// Decodes `data` both ways, fills at most `fillSizes` bytes in turn (empty: 1024), and
// returns the record of the table-driven decode.
G4DecodeRecord ExpectSameDecodeOfData(const Bytes& data, const std::vector<int>& fillSizes,
                                      std::int32_t width, std::int32_t height,
                                      const std::string& name);

}  // namespace qztest

#endif
