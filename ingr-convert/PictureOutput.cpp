/*
 * Checks that a format can store the layout, then hands the picture to the writer for that format.
 * Writers that were not built in, and Intergraph output, end in a common error.
 */
#include "PictureOutput.h"

namespace ingrconvert {

std::string WhyFormatCannotHold(OutputFormat format, const PictureLayout& layout) {
    const bool wide = layout.kind == PixelKind::wide;
    // Only wide samples can be refused. A 32-bit float layout fails on its size, a signed 16-bit
    // one on its sample format, and unsigned 16-bit passes for PNG but not for BMP. TIFF has no
    // test here.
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

bool WritePicture(OutputFormat format, const LibraryImage& image, const PictureLayout& layout,
                  [[maybe_unused]] const PictureExtras& extras, OutputSink& sink,
                  std::string& error) {
    // Checked before the sink is touched, so a refused layout writes nothing.
    if (std::string why = WhyFormatCannotHold(format, layout); !why.empty()) {
        error = std::move(why);
        return false;
    }
#if !QZ_CONVERTER_HAS_PNG && !QZ_CONVERTER_HAS_TIFF
    // Only BMP is written here, which takes none of the extras.
    static_cast<void>(extras);
#endif
    switch (format) {
        case OutputFormat::png:
#if QZ_CONVERTER_HAS_PNG
            return WritePicturePng(image, layout, extras, sink, error);
#else
            break;
#endif
        case OutputFormat::tiff:
#if QZ_CONVERTER_HAS_TIFF
            return WritePictureTiff(image, layout, extras, sink, error);
#else
            break;
#endif
        case OutputFormat::bmp:
            return WritePictureBmp(image, layout, extras, sink, error);
        case OutputFormat::ingr:
            break;  // written by the library's writer (IngrOutput.cpp), not from a layout
    }
    // Reached by each case that leaves the switch with break.
    error =
        std::string("this build of ingr-convert does not write ") + FormatName(format) + " files";
    return false;
}

}  // namespace ingrconvert
