// The table of writers. The build defines QZ_CONVERTER_HAS_PNG and QZ_CONVERTER_HAS_TIFF to
// 1 when it compiles the PNG and TIFF writers (it does so when it finds their libraries), so
// this table is the one place that knows which writers exist; everything else asks it.
#include "FormatWriters.h"

#include "BmpWriter.h"
#if QZ_CONVERTER_HAS_PNG
#include "PngWriter.h"
#endif
#if QZ_CONVERTER_HAS_TIFF
#include "TiffWriter.h"
#endif

namespace ingrconvert {

namespace {

std::optional<std::vector<std::uint8_t>> WriteBmp(const std::vector<std::uint8_t>& block,
                                                  const DibImage& image, Resolution,
                                                  std::string& error) {
    return EncodeBmp(block, image, error);
}

#if QZ_CONVERTER_HAS_PNG
std::optional<std::vector<std::uint8_t>> WritePng(const std::vector<std::uint8_t>&,
                                                  const DibImage& image, Resolution resolution,
                                                  std::string& error) {
    return EncodePng(image, resolution, error);
}
#endif

#if QZ_CONVERTER_HAS_TIFF
std::optional<std::vector<std::uint8_t>> WriteTiff(const std::vector<std::uint8_t>&,
                                                   const DibImage& image, Resolution resolution,
                                                   std::string& error) {
    return EncodeTiff(image, resolution, error);
}
#endif

constexpr FormatWriter writers[] = {
#if QZ_CONVERTER_HAS_PNG
    {OutputFormat::png, WritePng},
#endif
#if QZ_CONVERTER_HAS_TIFF
    {OutputFormat::tiff, WriteTiff},
#endif
    {OutputFormat::bmp, WriteBmp},
};

}  // namespace

std::span<const FormatWriter> BuiltInWriters() {
    return writers;
}

}  // namespace ingrconvert
