/* ingr_rows FILE OUT: reads FILE through libingr in bands of rows, in stored order, writes
 * the rows (each `row_bytes` long, as the library lays them out) to OUT and prints one line:
 * the library's version, width, height, bands, bytes per sample and data type. */
#include <stdio.h>
#include <stdlib.h>

#include "ingr/ingr.h"

enum { band_rows = 16 };

static int write_rows(ingr_image* image, const ingr_info* info, FILE* out) {
    size_t row_bytes = 0;
    ingr_error error;
    if (ingr_get_layout(image, 0, NULL, NULL, NULL, NULL, &row_bytes) != INGR_OK) return 0;
    unsigned char* band = malloc(band_rows * row_bytes);
    if (band == NULL) return 0;
    int ok = 1;
    for (uint32_t row = 0; ok && row < info->height; row += band_rows) {
        const uint32_t count = info->height - row < band_rows ? info->height - row : band_rows;
        if (ingr_read_rows(image, row, count, band, row_bytes, 0, &error) != INGR_OK) {
            fprintf(stderr, "row %u: %s\n", (unsigned)row, error.message);
            ok = 0;
        } else if (fwrite(band, row_bytes, count, out) != count) {
            ok = 0;
        }
    }
    free(band);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ingr_rows FILE OUT\n");
        return 2;
    }
    ingr_image* image = NULL;
    ingr_error error;
    if (ingr_open_file(argv[1], NULL, &image, &error) != INGR_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], error.message);
        return 1;
    }
    ingr_info info;
    FILE* out = NULL;
    int status = 1;
    if (ingr_get_info(image, &info) == INGR_OK && (out = fopen(argv[2], "wb")) != NULL) {
        const int written = write_rows(image, &info, out);
        if (fclose(out) == 0 && written) {
            printf("%s %u %u %u %u %u\n", ingr_version(), (unsigned)info.width,
                   (unsigned)info.height, (unsigned)info.bands, (unsigned)info.bytes_per_sample,
                   (unsigned)info.data_type);
            status = 0;
        }
    }
    ingr_close(image);
    return status;
}
