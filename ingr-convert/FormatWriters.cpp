// The table of writers. The build defines QZ_CONVERTER_HAS_PNG and QZ_CONVERTER_HAS_TIFF to
// 1 when it compiles the PNG and TIFF writers (it does so when it finds their libraries), so
// this table is the one place that knows which writers exist; everything else asks it.
#include "FormatWriters.h"

namespace ingrconvert {

namespace {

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

std::string WhyFormatCannotHold(OutputFormat format, const PictureLayout& layout) {
    const bool wide = layout.kind == PixelKind::wide;
    if (format == OutputFormat::png && wide &&
        (layout.bitsPerSample != 16 || layout.sampleFormat != INGR_SAMPLE_UNSIGNED)) {
        return "PNG holds no " + LayoutText(layout) +
               " samples (only unsigned ones of up to 16 bits): convert it to TIFF";
    }
    if (format == OutputFormat::bmp && wide) {
        return "BMP holds no " + LayoutText(layout) + " samples: convert it to TIFF";
    }
    return {};
}

bool WritePicture(OutputFormat format, RowSource& source, const OutputSettings& settings,
                  OutputSink& sink, std::string& error) {
    if (std::string why = WhyFormatCannotHold(format, source.Layout()); !why.empty()) {
        error = std::move(why);
        return false;
    }
    for (const FormatWriter& writer : writers) {
        if (writer.format == format) return writer.write(source, settings, sink, error);
    }
    error =
        std::string("this build of ingr-convert does not write ") + FormatName(format) + " files";
    return false;
}

}  // namespace ingrconvert
