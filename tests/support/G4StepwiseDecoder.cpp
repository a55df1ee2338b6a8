/*
 * Decodes one Group 4 line by reading a mode code at a time and applying it at once. a0 is both
 * the coding position and the paint position, so each mode checks its run, paints it and only then
 * moves a0. Vertical and horizontal mode also append a0 to the coding list and flip the colour;
 * pass mode does neither, because its run goes on. Damaged data and lack of memory both surface as
 * false, and workingMemoryFailed tells DecodeLineStepwise which of the two it was.
 */
#include "G4StepwiseDecoder.h"

#include <algorithm>
#include <cstring>

#include "core/platform/Memory.h"

namespace qztest {

using qz::AllocateWorkMemory;
using qz::FreeWorkMemory;
using qz::G4Mode;

bool G4StepwiseDecoder::MakeRunRows(std::size_t bytes) {
    // Grown to the longest run so far, at least doubling, never past the width's bytes:
    // a header's width alone obtains nothing.
    const auto most = static_cast<std::size_t>(width) / 8;
    // With 10 bytes held, 11 needed and a line of 1000 pixels, this is min(max(11, 20), 125) = 20.
    const std::size_t grownBytes = std::min(std::max(bytes, 2 * runRowBytes), most);
    auto* zeros = static_cast<std::uint8_t*>(AllocateWorkMemory(grownBytes, workingMemory));
    auto* ones = static_cast<std::uint8_t*>(AllocateWorkMemory(grownBytes, workingMemory));
    // The old rows are still in place here, so a failure leaves them and runRowBytes as they were.
    if (zeros == nullptr || ones == nullptr) {
        FreeWorkMemory(zeros);
        FreeWorkMemory(ones);
        return false;
    }
    ReleaseRunRows();
    std::memset(zeros, 0x00, grownBytes);
    std::memset(ones, 0xFF, grownBytes);
    zeroRow = zeros;
    onesRow = ones;
    runRowBytes = grownBytes;
    return true;
}

void G4StepwiseDecoder::ReleaseRunRows() {
    FreeWorkMemory(zeroRow);
    FreeWorkMemory(onesRow);
    zeroRow = nullptr;
    onesRow = nullptr;
    // The size goes to zero with the pointers, so that PaintRun's next whole-byte run allocates
    // again.
    runRowBytes = 0;
}

int G4StepwiseDecoder::DecodeLineStepwise() {
    workingMemoryFailed = false;
    bIndex = 1;
    colour = 0;
    a0 = 0;
    // The first run of a line gets no special treatment: a0 starts at 0, and every mode
    // measures its first run from pixel 0.
    do {
        const G4Mode mode = ReadMode();
        bool ok = true;
        switch (mode) {
            case G4Mode::Pass:
                ok = DecodePass();
                break;
            case G4Mode::Horizontal:
                ok = DecodeHorizontal();
                break;
            case G4Mode::EndOfBlock:
                return lineEndOfBlock;
            default:
                // Any other mode counts as vertical, its numeric value being the signed distance
                // from b1 to a1.
                ok = DecodeVertical(static_cast<std::int32_t>(mode));
                break;
        }
        if (!ok) return workingMemoryFailed ? lineOutOfMemory : lineDamaged;
    } while (a0 < lists.width);
    return lineComplete;
}

bool G4StepwiseDecoder::DecodePass() {
    const std::int32_t* ref = lists.reference;
    // b2 is the element behind b1, so it too must lie within the terminators.
    if (bIndex + 1 > lists.referenceLast) return false;
    const std::int32_t n = ref[bIndex + 1] - a0;  // b2 - a0
    if (n < 0 || !PaintRun(n, colour)) return false;
    a0 += n;
    bIndex += 2;
    return true;
}

bool G4StepwiseDecoder::DecodeVertical(std::int32_t offset) {
    const std::int32_t* ref = lists.reference;
    const std::int32_t w = lists.width;
    if (bIndex > lists.referenceLast) return false;
    const std::int32_t a1 = ref[bIndex] + offset;
    // a1 equal to a0 is accepted: a line that starts with black has its first element at 0, after
    // an empty white run.
    if (a1 < a0 || a1 > w || lists.count >= lists.MostElements()) return false;
    if (!lists.MakeRoomForElement()) {
        workingMemoryFailed = true;
        return false;
    }
    if (!PaintRun(a1 - a0, colour)) return false;
    a0 = a1;
    colour = 1 - colour;
    lists.count += 1;
    lists.coding[lists.count] = a0;

    bIndex = NextB1AfterVertical(ref, bIndex, static_cast<G4Mode>(offset), a0, w);
    return true;
}

bool G4StepwiseDecoder::DecodeHorizontal() {
    for (int run = 0; run < 2; ++run) {
        const std::int32_t n = ReadRunLength(colour);
        // A run of 0 is valid. With a0 = 4, runs of 3 and 5 store the elements 7 and 12.
        if (n < 0 || n > lists.width - a0 || lists.count >= lists.MostElements()) return false;
        if (!lists.MakeRoomForElement()) {
            workingMemoryFailed = true;
            return false;
        }
        if (!PaintRun(n, colour)) return false;
        a0 += n;
        colour = 1 - colour;
        lists.count += 1;
        lists.coding[lists.count] = a0;
    }
    // Two flips leave the colour as it was, so b1 moves in steps of two until it is right of a0 or
    // at the width.
    const std::int32_t* ref = lists.reference;
    const std::int32_t w = lists.width;
    while (bIndex <= lists.referenceLast && ref[bIndex] <= a0 && ref[bIndex] < w) bIndex += 2;
    return true;
}

bool G4StepwiseDecoder::PaintRun(std::int32_t length, std::int32_t runColour) {
    if (emitChangingElements != 0) return true;
    // The callers keep a0 (which is the paint position) within the width, so a run never
    // leaves the row's (width + 7) / 8 bytes, and its whole bytes never exceed width / 8.
    const auto putPixel = [this, runColour] {
        // Both colours are written, so the row's earlier contents do not matter.
        const auto mask = static_cast<std::uint8_t>(0x80u >> paintBit);
        if (runColour != 0) {
            paintRow[paintByte] |= mask;
        } else {
            paintRow[paintByte] &= static_cast<std::uint8_t>(~mask);
        }
        if (paintBit == 7) {
            paintBit = 0;
            paintByte += 1;
        } else {
            paintBit += 1;
        }
    };
    // A run of 20 from bit 6 paints 2 single pixels, copies 2 whole bytes and ends with 2 single
    // pixels.
    std::int32_t n = length;
    while (n > 0 && paintBit != 0) {
        putPixel();
        n -= 1;
    }
    const std::int32_t wholeBytes = n / 8;
    if (static_cast<std::size_t>(wholeBytes) > runRowBytes &&
        !MakeRunRows(static_cast<std::size_t>(wholeBytes))) {
        workingMemoryFailed = true;
        return false;
    }
    if (wholeBytes > 0) {
        std::memcpy(paintRow + paintByte, runColour != 0 ? onesRow : zeroRow,
                    static_cast<std::size_t>(wholeBytes));
        paintByte += wholeBytes;
    }
    for (std::int32_t r = n % 8; r > 0; --r) putPixel();
    return true;
}

}  // namespace qztest
