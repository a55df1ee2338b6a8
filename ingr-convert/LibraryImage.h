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
    // `path` is UTF-8. Nothing, with `error` filled, when the library refuses the file or
    // the name is not a regular file.
    static std::unique_ptr<LibraryImage> Open(const std::string& path, ingr_error& error);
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

// What the reads of a damaged file found, as a phrase ("data ends at line 120 of 400");
// empty for an undamaged file.
std::string DamageText(const ingr_damage& damage, std::uint32_t height);


}  // namespace ingrconvert

#endif
