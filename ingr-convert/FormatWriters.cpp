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

bool BmpFromBlock(std::span<const std::uint8_t> block, const DibImage& image, Resolution,
                  OutputSink& sink, std::string& error) {
    return WriteBmp(block, image, sink, error);
}

#if QZ_CONVERTER_HAS_PNG
bool PngFromBlock(std::span<const std::uint8_t>, const DibImage& image, Resolution resolution,
                  OutputSink& sink, std::string& error) {
    return WritePng(image, resolution, sink, error);
}
#endif

#if QZ_CONVERTER_HAS_TIFF
bool TiffFromBlock(std::span<const std::uint8_t>, const DibImage& image, Resolution resolution,
                   OutputSink& sink, std::string& error) {
    return WriteTiff(image, resolution, sink, error);
}
#endif

constexpr FormatWriter writers[] = {
#if QZ_CONVERTER_HAS_PNG
    {OutputFormat::png, PngFromBlock},
#endif
#if QZ_CONVERTER_HAS_TIFF
    {OutputFormat::tiff, TiffFromBlock},
#endif
    {OutputFormat::bmp, BmpFromBlock},
};

}  // namespace

std::span<const FormatWriter> BuiltInWriters() {
    return writers;
}

}  // namespace ingrconvert
