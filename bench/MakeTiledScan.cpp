// qz_make_tiled_scan OUT [untiled]: writes the benchmarks' scanned A0 drawing (14000 x 10000,
// 300 dpi) as a tiled file of 256-pixel Group 4 tiles, or with "untiled" as one Group 4
// image (type 24), for timing whole-file tools on it (scripts/bench-gdal.sh).
#include <cstdio>
#include <cstring>

#include "BenchInputs.h"
#include "IngrBenchFiles.h"

int main(int argc, char** argv) {
    const bool untiled = argc == 3 && std::strcmp(argv[2], "untiled") == 0;
    if (argc != 2 && !untiled) {
        std::fprintf(stderr, "usage: qz_make_tiled_scan OUT [untiled]\n");
        return 2;
    }
    const qzbench::G4Picture& picture =
        qzbench::GetG4Picture(qzbench::G4PictureKind::scannedDrawing);
    std::string error = picture.error;
    if (error.empty() &&
        (untiled ? qzbench::WriteType24File(argv[1], picture.image, picture.group4, error)
                 : qzbench::WriteTiledGroup4File(argv[1], picture.image, 256, 4, error))) {
        return 0;
    }
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
}
