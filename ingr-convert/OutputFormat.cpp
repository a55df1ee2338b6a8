#include "OutputFormat.h"

#include <algorithm>
#include <cctype>

#include "BmpWriter.h"
#include "PngWriter.h"
#include "TiffWriter.h"

namespace ingrconvert {

std::optional<OutputFormat> FormatFromName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "bmp") return OutputFormat::bmp;
    if (lower == "png") return OutputFormat::png;
    if (lower == "tiff" || lower == "tif") return OutputFormat::tiff;
    return std::nullopt;
}

std::optional<OutputFormat> FormatFromPath(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension.size() < 2) return std::nullopt;
    return FormatFromName(extension.substr(1));
}

const char* FormatExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::bmp:
            return ".bmp";
        case OutputFormat::png:
            return ".png";
        case OutputFormat::tiff:
            return ".tif";
    }
    return "";
}

std::optional<std::vector<std::uint8_t>> EncodeImage(OutputFormat format,
                                                     const std::vector<std::uint8_t>& block,
                                                     const DibImage& image, Resolution resolution,
                                                     std::string& error) {
    switch (format) {
        case OutputFormat::bmp:
            return EncodeBmp(block, image, error);
        case OutputFormat::png:
            return EncodePng(image, resolution, error);
        case OutputFormat::tiff:
            return EncodeTiff(image, resolution, error);
    }
    error = "unknown output format";
    return std::nullopt;
}

}  // namespace ingrconvert
