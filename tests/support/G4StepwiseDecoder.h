// The bit-by-bit reference decode of Group 4 lines: mode codes read with ReadMode, run
// lengths with the code trees, the three coding modes applied one by one, and each run
// painted into the row as it is decoded. The shared decoder (CCITTG4Dec, which reads through
// look-up tables and paints a line once it is complete) is tested against it: both must give
// the same rows after the same bits.
//
// Damaged data: any mode that would move a0 backwards or beyond the width, store more
// changing elements than the coding array holds, or take b1 or b2 from beyond the
// reference line's last terminator ends the decode there, and the line it was in is not
// delivered.
#ifndef QZ_TESTS_G4_STEPWISE_DECODER_H
#define QZ_TESTS_G4_STEPWISE_DECODER_H

#include <cstddef>
#include <cstdint>

#include "core/codings/g4/CCITTG4Dec.h"

namespace qztest {

class G4StepwiseDecoder : public qz::CCITTG4Dec {
public:
    // From now on the rows loop decodes with DecodeLineStepwise instead of the shared line
    // decoder.
    void DecodeStepwise() { decodeStepwise = 1; }

    int DecodeLineStepwise();
    bool DecodeVertical(std::int32_t offset);
    bool DecodeHorizontal();
    bool DecodePass();
    // False when the rows that whole bytes are copied from cannot grow to the run's length.
    bool PaintRun(std::int32_t length, std::int32_t runColour);

protected:
    G4StepwiseDecoder() = default;
    ~G4StepwiseDecoder() { ReleaseRunRows(); }

    int DecodeLineOfRows() override {
        return decodeStepwise != 0 ? DecodeLineStepwise() : CCITTG4Dec::DecodeLineOfRows();
    }
    // Grows zeroRow and onesRow to at least `bytes` bytes (at most width / 8).
    bool MakeRunRows(std::size_t bytes);
    void ReleaseRunRows();

    std::uint8_t* zeroRow = nullptr;  // runRowBytes bytes of 0x00
    std::uint8_t* onesRow = nullptr;  // runRowBytes bytes of 0xFF
    std::size_t runRowBytes = 0;
    bool workingMemoryFailed = false;  // a line could not grow its lists or run rows
    std::int32_t decodeStepwise = 0;
};

}  // namespace qztest

#endif
