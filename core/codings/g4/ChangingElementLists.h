// The changing elements of two lines: the reference line (the line above, already decoded)
// and the coding line being decoded. A changing element is the position of the first pixel
// of a new run; lines start white, so odd entries are changes to black and even entries
// changes to white.
//
// Layout of both arrays: entry 0 is -1; entries 1 to n are the line's changing elements in
// order, each from 0 to width; a finished line is followed by three terminators equal to
// width. After every line the arrays change roles.
//
// The arrays start small and grow as a line's elements arrive, up to width + 25 entries:
// a header that claims a huge width costs nothing until coded data fills the lines, and
// every element stored cost at least one coded bit. Entries past a line's last terminator
// are never read, so the arrays are not cleared.
#ifndef QZ_G4_CHANGING_ELEMENT_LISTS_H
#define QZ_G4_CHANGING_ELEMENT_LISTS_H

#include <cstdint>

#include "core/platform/Memory.h"

namespace qz {

struct ChangingElementLists {
    // Entries of each array beyond the width: the leading -1, three terminators and room.
    static constexpr std::int32_t extraEntries = 25;
    // Entries each array starts with (fewer for narrow lines): the elements of most lines
    // of real drawings fit without growing.
    static constexpr std::int32_t initialEntries = 1024;

    ChangingElementLists() = default;
    ChangingElementLists(const ChangingElementLists&) = delete;
    ChangingElementLists& operator=(const ChangingElementLists&) = delete;
    ~ChangingElementLists() { Release(); }

    // Obtains both arrays for `width` and sets the reference line to the imaginary white
    // line above the first line. False (nothing held) when memory is short.
    bool Allocate();
    void Release();
    // Makes room in the coding array for one more element and the three terminators after
    // it. False when memory is short; the array is then as it was.
    bool MakeRoomForElement() { return count + 4 < codingCapacity || GrowCoding(); }

    // The most changing elements a coding line may hold: its three terminators must still
    // fit. A sound line holds at most width + 1.
    std::int32_t MostElements() const { return width + extraEntries - 4; }

    // Ends the coding line with its terminators and makes it the reference line; the old
    // reference array becomes the next coding line.
    void CloseLineAndExchange();

    std::int32_t count = 0;  // elements stored so far for the coding line
    std::int32_t width = 0;
    std::int32_t* reference = nullptr;
    std::int32_t* coding = nullptr;
    // Index of the reference line's last terminator: no entry beyond it belongs to the line.
    std::int32_t referenceLast = 0;
    std::int32_t referenceCapacity = 0;  // entries of each array
    std::int32_t codingCapacity = 0;
    WorkingMemoryBudget* budget = nullptr;  // charged with both arrays, when set
    bool wholeWidth = false;  // Allocate obtains the arrays for the whole width at once

private:
    bool GrowCoding();
};

}  // namespace qz

#endif
