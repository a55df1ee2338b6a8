// The Group 4 bytes of one TIFF strip, coded by the core's coder: the strip's rows coded as
// an image of their own (the first row against a white line), the end-of-block pattern
// behind the last, and the bytes filled from their most significant bit (TIFF's FillOrder 1,
// which the tool writes). They are the bytes libtiff's own coder makes of the same rows, in
// about a third of its time, so a strip goes into the TIFF with TIFFWriteRawStrip.
#ifndef INGR_CONVERT_GROUP4_STRIP_H
#define INGR_CONVERT_GROUP4_STRIP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ingrconvert {

// Codes `rowCount` rows of `width` pixels (packed, the leftmost in the most significant
// bit, 1 coded as black), `stride` bytes apart from `rows` (negative: the rows go up in
// memory), into `coded`, which it replaces. False, with `error` set, when memory is short.
bool CodeGroup4Strip(std::uint32_t width, std::uint32_t rowCount, const std::uint8_t* rows,
                     std::ptrdiff_t stride, std::vector<std::uint8_t>& coded, std::string& error);

}  // namespace ingrconvert

#endif
