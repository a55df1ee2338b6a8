#include "GeoReference.h"

#include <cstdio>

namespace ingrconvert {

std::optional<PixelToMap> MapOfOutput(const ingr_info& info, const PictureLayout& layout) {
    if (!info.has_matrix) return std::nullopt;
    const double* m = info.matrix;
    // 0 - x, not -x: a zero term stays +0 in the world file.
    PixelToMap map{m[0], 0.0 - m[1], m[3], m[4], 0.0 - m[5], m[7]};
    const std::uint8_t orientation = info.orientation;
    if (layout.upright || orientation == 4) return map;
    if (orientation == 6) {
        // Stored bottom first: stored row s has its outer edge where upright row H - s does.
        const double height = layout.height;
        map.c += map.b * height;
        map.f += map.e * height;
        map.b = 0.0 - map.b;
        map.e = 0.0 - map.e;
        return map;
    }
    return std::nullopt;
}

std::string WorldFileText(const PixelToMap& map) {
    char text[256];
    std::snprintf(text, sizeof text, "%.10g\n%.10g\n%.10g\n%.10g\n%.10f\n%.10f\n", map.a, map.d,
                  map.b, map.e, map.c + (map.a + map.b) / 2, map.f + (map.d + map.e) / 2);
    return text;
}

std::string WorldFileExtension(const std::string& imageExtension) {
    // The usual rule: the first and last letters of the extension, and "w".
    if (imageExtension.size() < 3) return ".wld";
    return std::string(".") + imageExtension[1] + imageExtension.back() + "w";
}

}  // namespace ingrconvert
