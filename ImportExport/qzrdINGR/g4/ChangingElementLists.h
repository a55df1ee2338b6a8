// The changing elements of two lines: the reference line (the line above, already decoded)
// and the coding line being decoded. A changing element is the position of the first pixel
// of a new run; lines start white, so odd entries are changes to black and even entries
// changes to white.
//
// Layout of both arrays (width + 25 entries each): entry 0 is -1; entries 1 to n are the
// line's changing elements in order, each from 0 to width; a finished line is followed by
// three terminators equal to width. After every line the arrays change roles.
#ifndef QZ_G4_CHANGING_ELEMENT_LISTS_H
#define QZ_G4_CHANGING_ELEMENT_LISTS_H

#include <cstdint>

namespace qz {

struct ChangingElementLists {
    // Entries of each array beyond the width: the leading -1, three terminators and room.
    static constexpr std::int32_t extraEntries = 25;

    ChangingElementLists() = default;
    ChangingElementLists(const ChangingElementLists&) = delete;
    ChangingElementLists& operator=(const ChangingElementLists&) = delete;
    ~ChangingElementLists() { Release(); }

    // Obtains both arrays for `width`, all 0, and sets the reference line to the imaginary
    // white line above the first line. False (nothing held) when memory is short.
    bool Allocate();
    void Release();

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
};

}  // namespace qz

#endif
