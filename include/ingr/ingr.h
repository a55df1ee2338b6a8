/*
 * libingr: a reader and writer of Intergraph raster files.
 *
 * Opens a file (or bytes in memory, or a file read through the caller's callbacks), tells
 * everything its header knows, and reads its pixels into buffers that the caller owns: the
 * whole image at once, upright or in stored order, or a band of rows at a time with working
 * memory in proportion to the width (one row of tiles for a tiled file). A damaged file reads as
 * far as its data goes; what could not be decoded shows white, or 0 for samples that are not a
 * picture (see ingr_get_fill_value and ingr_damage).
 *
 * Data types read: 2 (8-bit), 3 (16-bit), 4 (32-bit), 5 and 6 (32- and 64-bit float), 9
 * (bilevel run lengths), 10 (8-bit run lengths), 24 (CCITT Group 4), 27 (24-bit colour run
 * lengths), 28 (24-bit colour), 29 (8-bit byte runs) and 65 (tiled) with any of these as
 * its tile type, or 30 and 31 (JPEG grey and colour, read as 1 and 3 bands) in builds with
 * libjpeg: JPEG data is read only as tiles. The same types are written (see Writing below),
 * rows or tiles at a time, JPEG tiles in builds with libjpeg.
 *
 * Ownership and threads:
 * - A handle from ingr_open_* belongs to the caller until ingr_close. One handle is used by
 *   one thread at a time; different handles are independent, also on the same file.
 * - Bytes given to ingr_open_memory are not copied: they must stay unchanged and alive
 *   until the handle is closed.
 * - Every buffer passed to a read belongs to the caller; the library only writes into it,
 *   within the rows and the stride it is given. Nothing the library returns needs freeing
 *   except the handle itself.
 * - A writer from ingr_create_* belongs to the caller until ingr_finish or ingr_abandon,
 *   and is used by one thread at a time.
 * - Nothing is thrown, logged or kept between handles.
 * - Memory: every block the library obtains for a handle (the handle itself, its streams,
 *   every working buffer of its reads) or a writer (the writer, its target, its buffers of
 *   lines and tiles, its coders' state and every coded byte on its way to the output) comes
 *   from the ingr_allocator given to the *_ex opens and creates, or from malloc and free
 *   without one. A writer takes no other memory but libjpeg's own state while it codes a
 *   JPEG tile and what the system takes for the worker threads of a large tiled write. A
 *   handle takes a few small blocks from the C++ heap besides: the colour table the header
 *   holds (at most 24 KiB kept, 63 KiB while it is read), the object of each line decoder
 *   (a few hundred bytes; its buffers come from the allocator), and the texts of its error
 *   reports.
 */
#ifndef INGR_INGR_H
#define INGR_INGR_H

#include <stddef.h>
#include <stdint.h>

#if defined(INGR_STATIC)
/* Linked as a static library: nothing is imported or exported. */
#define INGR_API
#elif defined(_WIN32)
#if defined(INGR_BUILDING_LIBRARY)
#define INGR_API __declspec(dllexport)
#else
#define INGR_API __declspec(dllimport)
#endif
#elif defined(INGR_BUILDING_LIBRARY)
#define INGR_API __attribute__((visibility("default")))
#else
#define INGR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ------------------------------------------------------------------------ */

typedef enum ingr_status {
    INGR_OK = 0,
    INGR_NOT_INGR = 1,          /* not an Intergraph raster file */
    INGR_UNSUPPORTED_TYPE = 2,  /* a data type (or tile type) not read; see data_type */
    INGR_BAD_HEADER = 3,        /* a header field that cannot be right; see field */
    INGR_NOT_REGULAR_FILE = 4,  /* a folder, FIFO, device, ...: refused without waiting */
    INGR_CANNOT_OPEN = 5,       /* the file cannot be opened (missing, no access) */
    INGR_OUT_OF_MEMORY = 6,     /* memory (or the working memory allowed) is short */
    INGR_OVER_LIMIT = 7,        /* larger than the limits set at open; see field */
    INGR_INVALID_ARGUMENT = 8,  /* a null pointer, a row range or stride that does not fit */
    INGR_CANNOT_WRITE = 9       /* the output cannot be made or written (no access, disk
                                   full, a callback that failed) */
} ingr_status;

/* Why an open or a read failed. Filled on every failure when the caller passes one, and
 * cleared (status INGR_OK, empty texts) when a call that takes one succeeds. */
typedef struct ingr_error {
    ingr_status status;
    uint32_t data_type;   /* INGR_UNSUPPORTED_TYPE: the code refused (the tile type for 65) */
    char field[32];       /* INGR_BAD_HEADER, INGR_OVER_LIMIT: the header field, e.g.
                             "pixelsPerLine", "tileSize"; "" otherwise */
    char message[160];    /* one line in English, e.g. "data type 67 (continuous tone) is
                             not read: its layout is not known" */
} ingr_error;

/* The text of a status value: a static string, never null. */
INGR_API const char* ingr_status_text(ingr_status status);

/* The library's version, "major.minor.patch": a static string. */
INGR_API const char* ingr_version(void);

/* ---- Limits ------------------------------------------------------------------------- */

/* Refuse a header before anything is allocated. A value of 0 means the default. */
typedef struct ingr_limits {
    uint32_t max_width;        /* pixels per line; default 1 << 20 */
    uint32_t max_height;       /* lines; default 1 << 20 */
    uint64_t max_image_bytes;  /* width x height x bytes per pixel as stored (bilevel: one
                                  bit); default 1 << 36 (64 GiB) */
} ingr_limits;

INGR_API void ingr_default_limits(ingr_limits* limits);

/* ---- Memory ------------------------------------------------------------------------- */

/* Where a handle's or a writer's memory comes from. `allocate` returns a block of `size`
 * bytes (at least 1) aligned for any type, as malloc does, or null when memory is short (the
 * call then fails with INGR_OUT_OF_MEMORY, nothing left allocated); `release` takes back a
 * block of `allocate`, with the size it was asked for. Both are called during the calls of
 * the handle or writer only (ingr_close and ingr_finish included), but also from the
 * library's worker threads, several at once for the tiles of one read or one row of tiles
 * written: they must be thread-safe. The struct is copied; `context` must outlive the
 * handle or the writer. */
typedef struct ingr_allocator {
    void* context; /* passed to both callbacks */
    void* (*allocate)(void* context, size_t size);
    void (*release)(void* context, void* memory, size_t size);
} ingr_allocator;

/* ---- Opening ------------------------------------------------------------------------ */

typedef struct ingr_image ingr_image;

/* Caller callbacks a file is read through, for inputs that are not files or memory (a
 * virtual file system, a network stream). The library calls them from one thread at a time,
 * never two at once: the worker threads of a tiled read take turns under a lock and each
 * seeks where it reads, so the callbacks need not be thread-safe, but they may be called
 * from the library's threads during a read. */
typedef struct ingr_read_callbacks {
    void* context; /* passed to every callback */
    /* Reads up to `size` bytes at the current position into `buffer` and moves the position
     * on by what it read; returns how many bytes it read, fewer than `size` only at the end
     * of the data or on an error (either ends the data there until the next seek). */
    size_t (*read)(void* context, void* buffer, size_t size);
    /* Moves the position to `offset` bytes from the start (possibly past the end, where
     * reads give 0 bytes); 0 on success, another value when it cannot. */
    int (*seek)(void* context, uint64_t offset);
    /* Sets *size to the length of the data in bytes; 0 on success. Called once, at open. */
    int (*size)(void* context, uint64_t* size);
    /* Called exactly once when the library is done with the callbacks: by ingr_close, or
     * before ingr_open_callbacks returns when it fails. May be null. */
    void (*close)(void* context);
} ingr_read_callbacks;

/* Open a file by a UTF-8 path (any byte string on POSIX systems). `limits` may be null
 * (the defaults), `error` may be null. On INGR_OK *image holds a new handle; otherwise
 * *image is set to null. */
INGR_API ingr_status ingr_open_file(const char* path, const ingr_limits* limits,
                                    ingr_image** image, ingr_error* error);
#if defined(_WIN32)
/* The same with a UTF-16 path. */
INGR_API ingr_status ingr_open_file_w(const wchar_t* path, const ingr_limits* limits,
                                      ingr_image** image, ingr_error* error);
#endif
/* Open bytes in memory, which must outlive the handle. */
INGR_API ingr_status ingr_open_memory(const void* data, size_t size, const ingr_limits* limits,
                                      ingr_image** image, ingr_error* error);

/* The same opens with the memory of `allocator` (null: malloc and free), which serves every
 * block of the handle until ingr_close. */
INGR_API ingr_status ingr_open_file_ex(const char* path, const ingr_limits* limits,
                                       const ingr_allocator* allocator, ingr_image** image,
                                       ingr_error* error);
INGR_API ingr_status ingr_open_memory_ex(const void* data, size_t size, const ingr_limits* limits,
                                         const ingr_allocator* allocator, ingr_image** image,
                                         ingr_error* error);
#if defined(_WIN32)
INGR_API ingr_status ingr_open_file_w_ex(const wchar_t* path, const ingr_limits* limits,
                                         const ingr_allocator* allocator, ingr_image** image,
                                         ingr_error* error);
#endif
/* Open a file read through `callbacks` (copied; read, seek and size are required, else
 * INGR_INVALID_ARGUMENT), with the memory of `allocator` (may be null). A size callback that
 * fails: INGR_CANNOT_OPEN. Whatever the result, close (when set) is called once, at the end
 * of a failed open or by ingr_close. */
INGR_API ingr_status ingr_open_callbacks(const ingr_read_callbacks* callbacks,
                                         const ingr_limits* limits, const ingr_allocator* allocator,
                                         ingr_image** image, ingr_error* error);

/* Close a handle; null is ignored. */
INGR_API void ingr_close(ingr_image* image);

/* ---- What the header knows ---------------------------------------------------------- */

typedef enum ingr_sample_format {
    INGR_SAMPLE_UNSIGNED = 0,
    INGR_SAMPLE_SIGNED = 1,
    INGR_SAMPLE_FLOAT = 2
} ingr_sample_format;

typedef enum ingr_colour_table_type {
    INGR_COLOUR_TABLE_NONE = 0,
    INGR_COLOUR_TABLE_IGDS = 1,
    INGR_COLOUR_TABLE_ENVIRON_V = 2
} ingr_colour_table_type;

typedef struct ingr_info {
    uint32_t data_type;        /* the header's code: 2, 3, ..., 65 */
    uint32_t tile_type;        /* tiled files: the tiles' data type; otherwise data_type */
    uint32_t tile_size;        /* tiled files: width and height of a tile; otherwise 0 */
    uint32_t width;            /* pixels per line, as stored */
    uint32_t height;           /* number of lines, as stored */
    uint32_t bands;            /* 1, or 3 for colour (red, green, blue) */
    uint32_t bits_per_sample;  /* 1 (bilevel), 8, 16, 32 or 64 */
    ingr_sample_format sample_format;
    uint32_t bytes_per_sample; /* 1 for bilevel (values 0 and 1), then 1, 2, 4 or 8 */
    int16_t device_resolution; /* raw header value */
    double dpi;                /* resolution in dots per inch, 0 when the header has none */
    uint8_t orientation;       /* raw scan-line orientation byte (4: first line at the top,
                                  6: first line at the bottom) */
    uint8_t line_headers;      /* 1 when every line starts with a line header */
    uint8_t version;           /* file version byte */
    uint8_t has_matrix;        /* 1 when the transformation matrix is set (not all zeros
                                  and not the identity) */
    double matrix[16];         /* 4 x 4, row-major, as stored (see Georeferencing) */
    uint8_t has_min_max;       /* 1 when minimum and maximum are stored (not both 0) */
    double minimum, maximum;   /* in the sample type, converted to double */
    ingr_colour_table_type colour_table_type;
    uint32_t colour_entries;   /* entries of the colour table; 0 for none */
    uint64_t data_offset;      /* byte offset of the raster data or tile directory */
    uint32_t jpeg_quality;     /* JPEG tiles (tile types 30, 31): the quality stored in the
                                  application packet, or 30 without one; otherwise 0 */
    uint8_t jpeg_quality_stored;   /* 1 when the packet gave the quality */
    uint8_t jpeg_quality_verified; /* 1 when the tables of that quality are known for sure
                                      (30); other qualities are read with the quality-30
                                      tables unhalved, a reading no real file confirms */
} ingr_info;

INGR_API ingr_status ingr_get_info(const ingr_image* image, ingr_info* info);

/* The scan-line orientation as words, e.g. "first line at the top, left to right": a
 * static string, never null. */
INGR_API const char* ingr_orientation_text(uint8_t orientation);

/* The name of a data type code, e.g. "CCITT Group 4" for 24, "tiled" for 65; "" for a code
 * not known. A static string, never null. */
INGR_API const char* ingr_data_type_name(uint32_t data_type);

typedef struct ingr_rgb {
    uint8_t red, green, blue;
} ingr_rgb;

/* Copies up to `capacity` colour table entries into `entries` (may be null when capacity
 * is 0) and returns how many entries the table has. */
INGR_API uint32_t ingr_get_colour_table(const ingr_image* image, ingr_rgb* entries,
                                        uint32_t capacity);

/* Georeferencing. The matrix maps a frame whose x runs to the right and y runs up in the
 * upright picture, its origin at the centre of the first stored pixel: for a pixel at upright
 * column c and row r (row 0 at the top), with (c0, r0) the upright place of the first stored
 * pixel, its centre lies at X = m0 (c - c0) + m1 (r0 - r) + m3, Y = m4 (c - c0) + m5 (r0 - r)
 * + m7. A north-up file has m0 > 0 and m5 > 0, however its lines are stored. No unit and no
 * coordinate system are stored.
 *
 * A matrix that cannot map is not georeferencing: ingr_get_georef_status says why, and
 * ingr_get_geotransform gives nothing for it. */
typedef enum ingr_georef_status {
    INGR_GEOREF_OK = 0,           /* the matrix places the picture */
    INGR_GEOREF_NONE = 1,         /* no matrix: all zeros or the identity (has_matrix 0) */
    INGR_GEOREF_NOT_FINITE = 2,   /* m0, m1, m3, m4, m5 or m7 is NaN or infinite */
    INGR_GEOREF_OUT_OF_RANGE = 3, /* one of them lies beyond +-1e15 */
    INGR_GEOREF_ZERO_SCALE = 4,   /* a pixel step of length 0: (m0, m4) or (m1, m5) is 0 */
    INGR_GEOREF_SINGULAR = 5      /* the two steps lie (nearly) on one line */
} ingr_georef_status;

/* Whether the file's matrix places its picture; INGR_GEOREF_NONE for a null handle. */
INGR_API ingr_georef_status ingr_get_georef_status(const ingr_image* image);

/* The text of a georeferencing status: a static string, never null. */
INGR_API const char* ingr_georef_status_text(ingr_georef_status status);

/* What the pixels that the file does not hold show: the part of a damaged file that could
 * not be decoded (see ingr_get_damage) and tiles that store nothing. Returns the sample value
 * that a read without INGR_READ_EXPAND_COLOURS gives there, in every band:
 * - with a colour table that the samples index (one band of bilevel, 8- or 16-bit unsigned
 *   samples): the index of the entry nearest white, the lowest of equals, among the entries
 *   a sample can reach; INGR_READ_EXPAND_COLOURS gives that entry's colour;
 * - bilevel without a table: 0 (white; 1 is black), one bit with INGR_READ_PACKED_BITS;
 * - 8-bit grey: 255; colour: 255 in each band (white);
 * - 16- and 32-bit integers and floats, which are measurements, not a picture: 0.
 * `white` (may be null) is set to 1 where the value shows white, 0 for a plain 0. A null
 * handle gives 0. */
INGR_API uint32_t ingr_get_fill_value(const ingr_image* image, int* white);

/* Where the pixels of a read with `flags` (0: stored order; INGR_READ_UPRIGHT: upright) lie
 * on the map: X = t[0] + t[1] col + t[2] row and Y = t[3] + t[4] col + t[5] row at pixel
 * corners, (col, row) = (0, 0) being the outer corner of the first pixel of the first row
 * delivered (the order of GDAL's geotransform; a pixel's centre is at (col + 0.5, row +
 * 0.5)). A north-up file gives t[2] = t[4] = 0 and t[5] < 0 upright; in stored order a file
 * stored bottom first gives t[5] > 0. 1 when ingr_get_georef_status is INGR_GEOREF_OK and
 * `transform` is filled; 0 otherwise, `transform` untouched. */
INGR_API int ingr_get_geotransform(const ingr_image* image, unsigned flags, double transform[6]);

/* ---- Reading pixels ----------------------------------------------------------------- */

/* Flags of the reads; a bit not defined here makes a read INGR_INVALID_ARGUMENT. Without
 * flags a row holds `width` samples of bytes_per_sample bytes
 * each, bands interleaved (RGB), multi-byte samples in the machine's byte order, and a
 * colour table is not applied. */
#define INGR_READ_UPRIGHT 1u       /* ingr_read_image only: orientation applied (flipped or
                                      turned as the orientation byte says) */
#define INGR_READ_EXPAND_COLOURS 2u /* a 1-band image of bilevel, 8- or 16-bit unsigned
                                       samples with a colour table comes out as RGB, 3 bytes
                                       per pixel, through the table (an index past its end
                                       shows black); ignored for other images */
#define INGR_READ_PACKED_BITS 4u   /* bilevel rows packed 8 pixels per byte, the first pixel
                                      in the most significant bit; ignored for other types
                                      and with INGR_READ_EXPAND_COLOURS */

/* The shape of what a read with `flags` delivers: width and height of the rows (swapped
 * for a turned orientation with INGR_READ_UPRIGHT), bands, bytes per sample, and the
 * least stride (bytes of one row). Any pointer may be null. */
INGR_API ingr_status ingr_get_layout(const ingr_image* image, unsigned flags, uint32_t* width,
                                     uint32_t* height, uint32_t* bands,
                                     uint32_t* bytes_per_sample, size_t* row_bytes);

/* Reads the whole image into `buffer`, row after row `stride` bytes apart (at least the
 * row_bytes of ingr_get_layout). A damaged file still returns INGR_OK: what could not be
 * decoded shows the fill (see ingr_get_fill_value and ingr_get_damage). */
INGR_API ingr_status ingr_read_image(ingr_image* image, void* buffer, size_t stride,
                                     unsigned flags, ingr_error* error);

/* Reads stored lines first_row to first_row + row_count - 1 (stored order) into `buffer`.
 * Reads that go on where the last one ended cost only their own rows; a read further back
 * starts the decode again from the nearest point the data allows (the start for Group 4
 * and run-length data without line headers). Working memory: a few rows, or one row of
 * tiles for a tiled file. INGR_READ_UPRIGHT is refused here (INGR_INVALID_ARGUMENT). */
INGR_API ingr_status ingr_read_rows(ingr_image* image, uint32_t first_row, uint32_t row_count,
                                    void* buffer, size_t stride, unsigned flags,
                                    ingr_error* error);

/* Tiled files: reads one tile (column, row in the tile grid) in stored order; edge tiles
 * are clipped to the image, so the rows are min(tile_size, rest) wide and high. Untiled
 * files, a tile outside the grid and INGR_READ_UPRIGHT: INGR_INVALID_ARGUMENT. Its lines
 * are not counted in ingr_damage's line counts; its damage is. */
INGR_API ingr_status ingr_read_tile(ingr_image* image, uint32_t tile_column, uint32_t tile_row,
                                    void* buffer, size_t stride, unsigned flags,
                                    ingr_error* error);

/* ---- Damage ------------------------------------------------------------------------- */

typedef enum ingr_damage_kind {
    INGR_DAMAGE_NONE = 0,
    INGR_DAMAGE_END_OF_DATA = 1,     /* the file ends before the image does */
    INGR_DAMAGE_CORRUPT_GROUP4 = 2,  /* a Group 4 code that cannot be right */
    INGR_DAMAGE_CORRUPT_RUNS = 3,    /* run lengths that do not add up to the line */
    INGR_DAMAGE_BAD_LINE_HEADER = 4, /* a line header missing or lying */
    INGR_DAMAGE_UNKNOWN_CODE = 5,    /* a code whose meaning is unknown (count byte 0) */
    INGR_DAMAGE_BAD_TILE = 6,        /* a tile entry outside the file */
    INGR_DAMAGE_CORRUPT_JPEG = 7     /* JPEG data that cannot be decoded cleanly (a bad
                                        Huffman code, a marker inside the data) */
} ingr_damage_kind;

/* What the reads so far found. Counts cover every read of the handle (a line read twice
 * counts twice); the first damage found is the one described. */
typedef struct ingr_damage {
    ingr_damage_kind kind;    /* of the first damage found */
    uint32_t line;            /* stored line (image line, counted from 0) where it showed */
    uint32_t lines_decoded;   /* lines read so far that came whole from the file's bytes */
    uint32_t lines_read;      /* lines read so far */
    uint32_t damaged_tiles;   /* tiled files: tiles found damaged */
    char description[160];    /* e.g. "data ends at line 120 of 400" */
} ingr_damage;

INGR_API ingr_status ingr_get_damage(const ingr_image* image, ingr_damage* damage);

/* ---- Writing ------------------------------------------------------------------------ */

/* A file is written in four steps: describe the picture (ingr_picture), create the writer
 * (ingr_create_file or ingr_create_callbacks, which write the header), give it the rows in
 * stored order (ingr_write_rows, in as many calls as suit) or, for a tiled file, the rows or
 * the tiles (ingr_write_tile, in any order), and end with ingr_finish. A file created by
 * path appears under its name only when ingr_finish succeeds: it is written under a hidden
 * temporary name in the same folder, flushed to the disk and renamed over the name given
 * (which it replaces). Nothing is left behind by a writer that fails or is abandoned.
 *
 * Data types written: 2, 3, 4, 5, 6, 9, 10, 24 (CCITT Group 4), 27, 28, 29 and 65 (tiled)
 * with any of these as its tile type, or, in builds with libjpeg, 30 (JPEG grey) or 31 (JPEG
 * colour, from RGB rows). Rows have the layout of the reads without flags: `width` samples
 * of the type's bytes per sample, bands interleaved, multi-byte samples in the machine's byte
 * order, bilevel pixels as bytes (0 = off, anything else = on; 1 is black in a Group 4
 * picture) or, with INGR_WRITE_PACKED_BITS, packed 8 to a byte, the first pixel in the most
 * significant bit.
 *
 * JPEG tiles are coded by libjpeg as the format has them: one baseline scan per tile at the
 * full tile size (edge tiles filled out by repeating their last column and line), colour as
 * YCbCr with Y sampled 2 x 1, the format's fixed Huffman and quantisation tables, and the
 * quality in the header's JPEG packet. Quality 30, the default and the quality of every
 * real file seen, halves the format's tables; any other quality codes with them unhalved
 * (coarser), as this library reads such a file back, but how other readers of the format
 * take those qualities is not known (ingr_info then says jpeg_quality_verified 0). JPEG is
 * lossy: what reads back is close to the rows given, not equal to them.
 *
 * Files are written as real ones are: version 3, a header of as many 512-byte blocks as the
 * colour table needs, type 9 and 10 lines behind line headers (the scannable flag set),
 * tiles at their clipped size at the right and bottom edges. Working memory: a few rows, or
 * for a tiled file one row of tiles, whatever the height; the tiles of a row are coded on
 * as many threads as INGR_THREADS or the processor allows. */

#define INGR_WRITE_PACKED_BITS 4u /* bilevel rows packed 8 pixels per byte */

/* Line headers in front of every line: untiled files of any type but 24 (Group 4 lines have
 * none); never in tiles. */
typedef enum ingr_line_headers {
    INGR_LINE_HEADERS_USUAL = 0, /* as real files have them: types 9 and 10 */
    INGR_LINE_HEADERS_ON = 1,
    INGR_LINE_HEADERS_OFF = 2
} ingr_line_headers;

typedef struct ingr_picture {
    uint32_t data_type;        /* 2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29, or 65 (tiled) */
    uint32_t tile_type;        /* 65: the tiles' data type (any of the others, or 30 or 31:
                                  JPEG is stored only in tiles); ignored otherwise */
    uint32_t tile_size;        /* 65: width and height of a tile, 1 to 65536 (JPEG tiles:
                                  to 65500); 0: 256 */
    uint32_t width;            /* pixels per line, at least 1 */
    uint32_t height;           /* lines, at least 1 */
    uint32_t bands;            /* 0, or the bands of the type (3 for 27 and 28, else 1) */
    uint8_t orientation;       /* scan-line orientation byte, 1 to 7; 0 means 4 (the first
                                  line is the top line, lines left to right), so value 0
                                  (columns, never seen in a real file) is not written */
    uint8_t line_headers;      /* an ingr_line_headers value */
    int16_t device_resolution; /* written as it is when not 0 (a negative value is dots per
                                  inch, a positive one hundredths of a millimetre per pixel) */
    double dpi;                /* when device_resolution is 0: written as -dpi, rounded; 0:
                                  none */
    uint8_t has_matrix;        /* 1: `matrix` is written as it is */
    double matrix[16];         /* 4 x 4, row-major, as ingr_info's */
    uint8_t has_geotransform;  /* 1 (and has_matrix 0): the matrix is made from
                                  `geotransform` */
    double geotransform[6];    /* where the rows as written lie on the map, as
                                  ingr_get_geotransform gives it for stored order:
                                  X = t[0] + t[1] col + t[2] row, Y = t[3] + t[4] col + t[5] row
                                  at pixel corners. Stored in the format's own way: the
                                  translation is the centre of the first stored pixel and
                                  the matrix's Y axis points up the upright picture. */
    uint8_t has_min_max;       /* 1: minimum and maximum are stored, in the sample type */
    double minimum, maximum;
    const ingr_rgb* colour_table; /* null, or `colour_entries` entries (at most 3968),
                                     written as an Environ-V table; read during the create
                                     call only */
    uint32_t colour_entries;
    uint32_t jpeg_quality;        /* tile types 30 and 31: 1 to 100, stored in the header;
                                     0: 30 (see above); ignored for the other types */
} ingr_picture;

/* Caller callbacks the file is written through, for outputs that are not files. Each
 * returns 0 on success; any other value ends the writing with INGR_CANNOT_WRITE. */
typedef struct ingr_write_callbacks {
    void* context;  /* passed to every callback */
    /* Writes all `size` bytes at the current position, which moves on by `size`. */
    int (*write)(void* context, const void* data, size_t size);
    /* Moves the position to `offset` bytes from the start. Tiled files need it (their tile
     * directory is written last); null for the others. */
    int (*seek)(void* context, uint64_t offset);
    /* Called once by ingr_finish after the last byte (null: nothing to do). */
    int (*finish)(void* context);
} ingr_write_callbacks;

typedef struct ingr_writer ingr_writer;

/* A picture of data type 2 with nothing else set; fill in the rest. */
INGR_API void ingr_default_picture(ingr_picture* picture);

/* Creates a writer of `picture` over a new file at `path` (UTF-8; any byte string on POSIX
 * systems). `error` may be null. On INGR_OK *writer holds a new writer; otherwise it is set
 * to null. A picture that cannot be written: INGR_INVALID_ARGUMENT or, for a data type that
 * is not written, INGR_UNSUPPORTED_TYPE; a file that cannot be made: INGR_CANNOT_WRITE. */
INGR_API ingr_status ingr_create_file(const char* path, const ingr_picture* picture,
                                      ingr_writer** writer, ingr_error* error);
#if defined(_WIN32)
/* The same with a UTF-16 path. */
INGR_API ingr_status ingr_create_file_w(const wchar_t* path, const ingr_picture* picture,
                                        ingr_writer** writer, ingr_error* error);
#endif
/* The same over `callbacks` (copied; the context must outlive the writer). */
INGR_API ingr_status ingr_create_callbacks(const ingr_write_callbacks* callbacks,
                                           const ingr_picture* picture, ingr_writer** writer,
                                           ingr_error* error);

/* The same creates with the memory of `allocator` (null: malloc and free), which serves the
 * writer, its target, its buffers and every coded byte on its way to the output until
 * ingr_finish or ingr_abandon (see Memory above). */
INGR_API ingr_status ingr_create_file_ex(const char* path, const ingr_picture* picture,
                                         const ingr_allocator* allocator, ingr_writer** writer,
                                         ingr_error* error);
INGR_API ingr_status ingr_create_callbacks_ex(const ingr_write_callbacks* callbacks,
                                              const ingr_picture* picture,
                                              const ingr_allocator* allocator, ingr_writer** writer,
                                              ingr_error* error);
#if defined(_WIN32)
INGR_API ingr_status ingr_create_file_w_ex(const wchar_t* path, const ingr_picture* picture,
                                           const ingr_allocator* allocator, ingr_writer** writer,
                                           ingr_error* error);
#endif

/* Writes the next `row_count` stored lines, `stride` bytes apart in `rows` (at least the
 * row bytes of the layout above). More rows than the picture has left, or rows given to a
 * writer that was given tiles: INGR_INVALID_ARGUMENT. After any failure but
 * INGR_INVALID_ARGUMENT the writer only takes ingr_finish (which fails) or ingr_abandon. */
INGR_API ingr_status ingr_write_rows(ingr_writer* writer, uint32_t row_count, const void* rows,
                                     size_t stride, unsigned flags, ingr_error* error);

/* Tiled files: writes the tile at (`tile_column`, `tile_row`) of the grid, its rows clipped
 * to the picture (min(tile_size, rest) wide and high) and `stride` bytes apart. Tiles may
 * come in any order; a tile given twice, or a writer that was given rows:
 * INGR_INVALID_ARGUMENT. A tile never given is stored empty, which readers show white. */
INGR_API ingr_status ingr_write_tile(ingr_writer* writer, uint32_t tile_column,
                                     uint32_t tile_row, const void* tile, size_t stride,
                                     unsigned flags, ingr_error* error);

/* Completes the file (every row must have been written, unless it was written in tiles)
 * and puts it in place; frees the writer whatever the result. On a failure no file
 * appears at the path. */
INGR_API ingr_status ingr_finish(ingr_writer* writer, ingr_error* error);

/* Frees the writer without completing the file: nothing appears at the path. Null is
 * ignored. */
INGR_API void ingr_abandon(ingr_writer* writer);

#ifdef __cplusplus
}
#endif

#endif
