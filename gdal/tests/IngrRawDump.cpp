// ingr-raw-dump FILE OUT: the library's own read of FILE, for the tests of the GDAL plugin
// to compare GDAL's pixels with. Writes the stored-order rows (bands interleaved, samples
// in the machine's byte order) to OUT and prints one line: width, height, bands, bytes per
// sample, sample format (0 unsigned, 1 signed, 2 float), then the library's geotransform of
// the stored rows, or "none".
#include <cstdio>
#include <vector>

#include "ingr/ingr.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ingr-raw-dump FILE OUT\n");
        return 2;
    }
    ingr_image* image = nullptr;
    ingr_error error{};
    if (ingr_open_file(argv[1], nullptr, &image, &error) != INGR_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message);
        return 1;
    }
    ingr_info info{};
    std::size_t rowBytes = 0;
    int status = 1;
    if (ingr_get_info(image, &info) == INGR_OK &&
        ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &rowBytes) == INGR_OK) {
        std::vector<unsigned char> pixels(rowBytes * info.height);
        if (ingr_read_image(image, pixels.data(), rowBytes, 0, &error) != INGR_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[1], error.message);
        } else if (std::FILE* out = std::fopen(argv[2], "wb")) {
            const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
            if (std::fclose(out) == 0 && written) {
                std::printf("%u %u %u %u %d", info.width, info.height, info.bands,
                            info.bytes_per_sample, static_cast<int>(info.sample_format));
                double t[6];
                if (ingr_get_geotransform(image, 0, t) != 0) {
                    std::printf(" %.17g %.17g %.17g %.17g %.17g %.17g\n", t[0], t[1], t[2], t[3],
                                t[4], t[5]);
                } else {
                    std::printf(" none\n");
                }
                status = 0;
            }
        }
    }
    ingr_close(image);
    return status;
}
