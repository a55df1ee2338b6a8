// qz_make_tiled_scan OUT: writes the benchmarks' scanned A0 drawing (14000 x 10000, 300 dpi)
// as a tiled file of 256-pixel Group 4 tiles, for timing whole-file tools on it
// (scripts/bench-gdal.sh).
#include <cstdio>

#include "BenchInputs.h"
#include "IngrBenchFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz_make_tiled_scan OUT\n");
        return 2;
    }
    const qzbench::G4Picture& picture =
        qzbench::GetG4Picture(qzbench::G4PictureKind::scannedDrawing);
    std::string error = picture.error;
    if (error.empty() && qzbench::WriteTiledGroup4File(argv[1], picture.image, 256, 4, error)) {
        return 0;
    }
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
}
