/*
 * Fetches the library's pixel-to-map terms for the chosen row order and prints them as a world
 * file.
 */
#include "GeoReference.h"

#include <cstdio>

namespace ingrconvert {

std::optional<PixelToMap> MapOfOutput(const LibraryImage& image, const PictureLayout& layout) {
    double t[6];
    if (ingr_get_geotransform(image.Handle(), layout.upright ? INGR_READ_UPRIGHT : 0u, t) == 0) {
        return std::nullopt;
    }
    // The library puts each constant first: t[0] and t[3] become c and f.
    return PixelToMap{t[1], t[2], t[0], t[4], t[5], t[3]};
}

std::string WorldFileText(const PixelToMap& map) {
    char text[256];
    // Moves the origin from corner to centre: a = 2, b = 0, c = 100 gives 101.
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
