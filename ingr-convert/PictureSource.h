// Pictures that become Intergraph files: the stored rows of an Intergraph file (read by the
// library), of a TIFF (libtiff; its GeoTIFF placement through libgeotiff's tags) or of a
// PNG (libpng), as row sources (RowSource.h) whose bands are in the layout of the library's
// rows without packed bits (bilevel as bytes 0 and 1, 1 = black; multi-byte samples in the
// machine's order; colour RGB), with what the writer takes from them: colour table,
// resolution, placement, orientation.
#ifndef INGR_CONVERT_PICTURE_SOURCE_H
#define INGR_CONVERT_PICTURE_SOURCE_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RowSource.h"
#include "ingr/ingr.h"

namespace ingrconvert {

enum class SourceKind { bilevel, grey8, palette8, rgb8, unsigned16, unsigned32, float32, float64 };

// "bilevel", "8-bit grey", ...
const char* SourceKindText(SourceKind kind);

struct SourcePicture {
    SourceKind kind = SourceKind::grey8;
    std::uint32_t width = 0, height = 0;
    std::vector<ingr_rgb> colourTable;
    double dpi = 0;
    std::optional<std::array<double, 6>> geotransform;  // stored rows' corners, GDAL's order
    // An Intergraph input's own header fields, kept as they are.
    std::uint8_t orientation = 4;
    bool hasMatrix = false;
    double matrix[16] = {};
    bool hasMinMax = false;
    double minimum = 0, maximum = 0;
    std::vector<std::string> notes;  // what the input holds that the output does not
};

class PictureSource : public RowSource {
public:
    const SourcePicture& Picture() const { return picture_; }
    // Once, from the first row: the rows top first (which serves every order), in bands of
    // `plan.rowsPerBand`. The band's memory comes from the heap: running out throws.
    bool ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) final;
    // After the last row: how the input was damaged ("" when whole).
    virtual std::string Damage() const { return {}; }
    // Sets Layout() from Picture(), once the input is described.
    void LayOutRows();

protected:
    // The next `count` rows into `rows`, `stride` bytes apart. False, with `error` set, on a
    // read that fails.
    virtual bool ReadRows(std::uint32_t count, std::uint8_t* rows, std::size_t stride,
                          std::string& error) = 0;

    SourcePicture picture_;
};

// Opens `input` (UTF-8) by what its first bytes say it is. Nothing, with `error` set, for a
// file that is none of the three or that cannot be read.
std::unique_ptr<PictureSource> OpenPictureSource(const std::string& input,
                                                 const ingr_limits& limits, std::string& error);

#if QZ_CONVERTER_HAS_TIFF
std::unique_ptr<PictureSource> OpenTiffSource(const std::string& input, std::string& error);
#endif
#if QZ_CONVERTER_HAS_PNG
std::unique_ptr<PictureSource> OpenPngSource(const std::string& input, std::string& error);
#endif

}  // namespace ingrconvert

#endif
