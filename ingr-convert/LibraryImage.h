// One input opened through the reader library (libingr): the handle, closed on every path,
// what its header says, its colour table, and what the reads found damaged. A refusal comes
// back as the library's own reason (message, header field, data type), which is what the
// tool prints: it checks no header field itself.
#ifndef INGR_CONVERT_LIBRARY_IMAGE_H
#define INGR_CONVERT_LIBRARY_IMAGE_H

#include <memory>
#include <string>
#include <vector>

#include "ingr/ingr.h"

namespace ingrconvert {

class LibraryImage {
public:
    // `path` is UTF-8; `limits` (may be null: the library's own) are what the header is
    // checked against. Nothing, with `error` filled, when the library refuses the file or
    // the name is not a regular file.
    static std::unique_ptr<LibraryImage> Open(const std::string& path, const ingr_limits* limits,
                                              ingr_error& error);
    ~LibraryImage();
    LibraryImage(const LibraryImage&) = delete;
    LibraryImage& operator=(const LibraryImage&) = delete;

    ingr_image* Handle() const { return image_; }
    const ingr_info& Info() const { return info_; }
    // Every entry of the colour table; empty for none.
    const std::vector<ingr_rgb>& ColourTable() const { return colourTable_; }
    ingr_damage Damage() const;

private:
    LibraryImage() = default;
    ingr_image* image_ = nullptr;
    ingr_info info_{};
    std::vector<ingr_rgb> colourTable_;
};

// The library's reason as one line: its message, or the status's text when it gave none.
std::string RefusalText(const ingr_error& error);

// The library's reason with what the tool can do about it: a header over the limits names
// the option that raises them.
std::string ToolRefusalText(const ingr_error& error);

// What the reads of a damaged file found, as a phrase ("data ends at line 120 of 400");
// empty for an undamaged file.
std::string DamageText(const ingr_damage& damage, std::uint32_t height);

// The same with how much came whole: "(120 of 400 lines whole)", and for a tiled file the
// tiles "(3 of 4 tiles whole, 0 of 135 lines whole across all tiles)". Empty for an
// undamaged file.
std::string DamageWithCounts(const ingr_damage& damage, const ingr_info& info);

// The tiles of a tiled file's grid; 0 for an untiled one.
std::uint64_t TileCount(const ingr_info& info);

}  // namespace ingrconvert

#endif
