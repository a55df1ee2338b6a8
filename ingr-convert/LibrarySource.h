// The library's reader as a row source: the picture of an open file (upright or as stored,
// as its PictureLayout says) decoded band by band (RowBands.h), and for a picture stored as
// columns read upright, its stored lines, which the TIFF writer turns into tiles itself.
#ifndef INGR_CONVERT_LIBRARY_SOURCE_H
#define INGR_CONVERT_LIBRARY_SOURCE_H

#include "LibraryImage.h"
#include "PictureLayout.h"
#include "RowSource.h"

namespace ingrconvert {

class LibrarySource final : public RowSource {
public:
    // `image` must outlive the source; `layout` is LayoutOf(image, ...).
    LibrarySource(const LibraryImage& image, const PictureLayout& layout);

    bool ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) override;
    std::optional<StoredColumns> Columns() const override;
    bool ReadStoredLines(std::uint32_t first, std::uint32_t count, std::uint8_t* lines,
                         std::size_t stride, std::string& error) override;

private:
    const LibraryImage& image_;
};

}  // namespace ingrconvert

#endif
