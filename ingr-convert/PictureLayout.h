// What an output holds of a picture: its size as written (upright or as stored), how its
// samples are stored, and the palette when it has one. The writers choose their fields from
// this alone. Of a file the library reads:
//
// - Bilevel without a colour table: 1 is black (a Group 4 black pixel, a run-length "on"
//   run), as Intergraph scans show; with a table, a 1-bit palette of its first two entries.
//   (A module's bitmap of black and white may have 1 white: `oneIsWhite`.)
// - 8-bit with a colour table: an 8-bit palette of its entries (up to 256; missing entries
//   black); without one, grey levels.
// - 16-, 32- and 64-bit samples: one band as the header's sample format says (a table on
//   such a file has no defined meaning for a writer and is left out).
// - Colour: 8-bit red, green, blue.
#ifndef INGR_CONVERT_PICTURE_LAYOUT_H
#define INGR_CONVERT_PICTURE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryImage.h"

namespace ingrconvert {

enum class PixelKind { bilevel, bilevelPalette, grey, palette, rgb, wide };

struct PictureLayout {
    std::uint32_t width = 0;   // as written
    std::uint32_t height = 0;  // as written
    PixelKind kind = PixelKind::grey;
    std::uint32_t bands = 1;
    std::uint32_t bitsPerSample = 8;
    ingr_sample_format sampleFormat = INGR_SAMPLE_UNSIGNED;
    std::vector<ingr_rgb> palette;  // 2 entries (bilevelPalette) or 256 (palette)
    unsigned readFlags = 0;         // of every read: packed bits for bilevel pictures
    std::size_t rowBytes = 0;       // of one row as read and as written
    bool upright = true;            // orientation applied
    bool oneIsWhite = false;        // bilevel: a 1 bit is white (else black)
};

// Nothing, with `error` set, when the library cannot describe the rows (a size that does
// not fit this machine).
std::optional<PictureLayout> LayoutOf(const LibraryImage& image, bool upright, std::string& error);

// "1-bit", "8-bit palette", "16-bit unsigned", "32-bit float", "24-bit RGB", ...
std::string LayoutText(const PictureLayout& layout);

}  // namespace ingrconvert

#endif
