// Hostile and damaged files through the C interface: what a read costs follows the file's
// bytes and the rows asked for, not the sizes a header claims; garbage in any coded type
// ends in a damage report; a file cut anywhere opens or is refused, and reads clean; the
// limits refuse before anything is allocated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LibraryHelpers.h"
#include "LineEncoders.h"
#include "TiledLinesWriter.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;

constexpr std::uint32_t mostWidth = 1u << 20;
constexpr std::size_t scannableFlagOffset = 195;

const std::uint16_t lineTypes[] = {2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29};

// Bytes of one pixel as stored, in eighths (bilevel: one).
std::uint64_t EighthsPerPixel(std::uint16_t type) {
    switch (type) {
        case 9:
        case 24:
            return 1;
        case 3:
            return 16;
        case 4:
        case 5:
            return 32;
        case 6:
            return 64;
        case 27:
        case 28:
            return 24;
        default:
            return 8;
    }
}

bool HasLineHeaderForm(std::uint16_t type) {
    return type == 9 || type == 10 || type == 27 || type == 29;
}

Bytes Untiled(std::uint16_t type, std::uint32_t width, std::uint32_t height, Bytes data,
              bool lineHeaders = false) {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = type;
    builder.pixelsPerLine = width;
    builder.numberOfLines = height;
    builder.scanlineOrientation = 4;
    builder.data = std::move(data);
    Bytes file = builder.Build();
    file[scannableFlagOffset] = lineHeaders ? 1 : 0;
    return file;
}

Bytes Tiled(std::uint16_t tileType, std::uint32_t width, std::uint32_t height,
            std::uint32_t tileSize, const std::vector<qztest::TileEntryValues>& entries,
            const Bytes& tileData = {}) {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = 65;
    builder.pixelsPerLine = width;
    builder.numberOfLines = height;
    builder.scanlineOrientation = 4;
    builder.data =
        qztest::Concat({qztest::BuildTileDirectory(tileType, tileSize, entries), tileData});
    return builder.Build();
}

struct RowsRead {
    ingr_status status = INGR_OK;
    long long peakWorkBytes = 0;  // beside what the open handle held before
    double seconds = 0;
    ingr_damage damage{};
    std::vector<Bytes> rows;  // when kept
};

// Reads rows [first, first + count) a row at a time through one row buffer.
RowsRead ReadRows(ingr_image* image, std::uint32_t first, std::uint32_t count, bool keep = false) {
    RowsRead read;
    std::size_t rowBytes = 0;
    EXPECT_EQ(ingr_get_layout(image, 0, nullptr, nullptr, nullptr, nullptr, &rowBytes), INGR_OK);
    Bytes row(rowBytes);
    qztest::CountingMemory& memory = ingrtest::SharedMemory();
    memory.ResetPeak();
    const long long before = memory.Current().liveBytes;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t r = first; r < first + count && read.status == INGR_OK; ++r) {
        read.status = ingr_read_rows(image, r, 1, row.data(), row.size(), 0, nullptr);
        if (keep) read.rows.push_back(row);
    }
    read.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    read.peakWorkBytes = memory.Current().peakBytes - before;
    EXPECT_EQ(ingr_get_damage(image, &read.damage), INGR_OK);
    return read;
}

std::uint64_t LineBytesOf(std::uint16_t type, std::uint32_t width) {
    return (std::uint64_t{width} * EighthsPerPixel(type) + 7) / 8;
}

// A few lines of the width, the decoders' lists of a line (Group 4 keeps two of 4-byte
// changing elements), and fixed buffers: never anything that follows the height or tiles.
std::uint64_t WidthBound(std::uint16_t type, std::uint32_t width) {
    return 4 * LineBytesOf(type, width) + 16 * std::uint64_t{width} + (2u << 20);
}

// Headers that claim images of the widest width (or the most lines) over a file that holds
// no data or a few bytes: every row reads, white, with the damage reported, in working
// memory that follows the width alone.
TEST(LibraryHostile, UntiledHeadersThatClaimMoreThanTheFileHolds) {
    struct Shape {
        const char* name;
        std::uint32_t width, height;
        Bytes data;
    };
    const Shape shapes[] = {
        {"widest, 3 lines, no data", mostWidth, 3, {}},
        {"widest, 3 lines, 7 bytes", mostWidth, 3, Bytes(7, 0x81)},
        {"1 wide, 2^20 lines, no data", 1, 1u << 20, {}},
        {"1 wide, 2^20 lines, 3 bytes", 1, 1u << 20, Bytes{0x01, 0x00, 0x01}},
    };
    for (const std::uint16_t type : lineTypes) {
        for (const bool lineHeaders : {false, true}) {
            if (lineHeaders && !HasLineHeaderForm(type)) continue;
            for (const Shape& shape : shapes) {
                SCOPED_TRACE("type " + std::to_string(type) + (lineHeaders ? " with" : " without") +
                             " line headers, " + shape.name);
                const Bytes file =
                    Untiled(type, shape.width, shape.height, shape.data, lineHeaders);
                ingr_error error{};
                const Image image = ingrtest::OpenBytes(file, &error);
                ASSERT_NE(image, nullptr) << error.message;
                const RowsRead read = ReadRows(image.get(), 0, shape.height);
                ASSERT_EQ(read.status, INGR_OK);
                EXPECT_NE(read.damage.kind, INGR_DAMAGE_NONE);
                EXPECT_EQ(read.damage.lines_read, shape.height);
                // A line takes a bit of the data at least (an unchanged Group 4 line).
                EXPECT_LE(read.damage.lines_decoded, 8 * shape.data.size());
                EXPECT_LE(static_cast<std::uint64_t>(read.peakWorkBytes),
                          WidthBound(type, shape.width))
                    << read.peakWorkBytes << " working bytes";
            }
        }
    }
}

// A read far past where the data broke off passes the white lines between without decoding
// them: the last rows of a coded image of 2^20 x 2^20 pixels (limits raised by the caller)
// whose data is gone cost about their own rows, not a white decode of every line between
// (terabytes of white, minutes of work).
TEST(LibraryHostile, TheLastRowsPastBrokenDataCostAboutTheirRows) {
    const ingr_limits raised{0, 0, std::uint64_t{1} << 42};
    for (const std::uint16_t type : {std::uint16_t{9}, std::uint16_t{10}, std::uint16_t{24},
                                     std::uint16_t{27}, std::uint16_t{29}}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const Bytes file = Untiled(type, mostWidth, mostWidth, Bytes(5, 0x03));
        ingr_error error{};
        const Image image = ingrtest::OpenBytes(file, &error, &raised);
        ASSERT_NE(image, nullptr) << error.message;
        ASSERT_EQ(ReadRows(image.get(), 0, 2).status, INGR_OK);
        const RowsRead last = ReadRows(image.get(), mostWidth - 2, 2);
        ASSERT_EQ(last.status, INGR_OK);
        EXPECT_EQ(last.damage.lines_read, 4u);
        // A stall guard, not a speed goal: the lines between take minutes.
        EXPECT_LT(last.seconds, 5.0) << "the rows between were decoded";
        EXPECT_LE(static_cast<std::uint64_t>(last.peakWorkBytes), WidthBound(type, mostWidth));
    }
}

// Tiled headers that claim tiles of 65536 lines over the widest image with a file of about
// 2 KB: blank entries, entries outside the file, and a stored tile of garbage, for every tile
// type. A row of tiles held whole would be 64 GiB (a band of 65536 x 2^20 samples); the rows
// read in memory that follows the width and the tiles the file stores.
TEST(LibraryHostile, TiledHeadersThatClaimHugeTilesOverASmallFile) {
    constexpr std::uint32_t tileSize = 1u << 16;
    struct Entries {
        const char* name;
        std::vector<qztest::TileEntryValues> entries;
        Bytes tileData;
    };
    const std::uint32_t directoryAndEntries = 128 + 16 * 12;
    const Entries kinds[] = {
        {"blank entries", std::vector<qztest::TileEntryValues>(16, {0, 0}), {}},
        {"entries outside the file",
         std::vector<qztest::TileEntryValues>(16, {1u << 30, 1000}),
         {}},
        {"no entries", {}, {}},
        {"one stored tile of garbage",
         [&] {
             std::vector<qztest::TileEntryValues> e(16, {0, 0});
             e[3] = {directoryAndEntries, 600};
             return e;
         }(),
         Bytes(600, 0x5A)},
        {"every entry on the same garbage",
         std::vector<qztest::TileEntryValues>(16, {directoryAndEntries, 600}), Bytes(600, 0x11)},
    };
    for (const std::uint16_t type : lineTypes) {
        // The most lines the default limit of 2^36 bytes allows, and at most one tile row.
        const auto height = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            tileSize, (std::uint64_t{1} << 39) / (mostWidth * EighthsPerPixel(type))));
        for (const Entries& kind : kinds) {
            SCOPED_TRACE("tile type " + std::to_string(type) + ", " + kind.name);
            const Bytes file = Tiled(static_cast<std::uint16_t>(type), mostWidth, height, tileSize,
                                     kind.entries, kind.tileData);
            ASSERT_LT(file.size(), 4096u);
            ingr_error error{};
            const Image image = ingrtest::OpenBytes(file, &error);
            ASSERT_NE(image, nullptr) << error.message;
            const RowsRead read = ReadRows(image.get(), 0, 4);
            ASSERT_EQ(read.status, INGR_OK);
            EXPECT_LE(static_cast<std::uint64_t>(read.peakWorkBytes), WidthBound(type, mostWidth))
                << read.peakWorkBytes << " working bytes";
            // Garbage may well decode (a Group 4 line of one bit); blank and missing
            // entries cannot.
            if (kind.tileData.empty()) {
                const bool blank = kind.entries.size() == 16 && kind.entries[0].tileOffset == 0;
                EXPECT_EQ(read.damage.kind, blank ? INGR_DAMAGE_NONE : INGR_DAMAGE_BAD_TILE);
                EXPECT_EQ(read.damage.lines_decoded, blank ? 4u : 0u);
            }
        }
    }
}

// Absurd grids read whole: tiles of one pixel (a million across), tiles far larger than the
// image, and a grid of tiles taller than a few lines over a file of blank entries.
TEST(LibraryHostile, AbsurdGridsReadEveryRow) {
    struct Grid {
        const char* name;
        std::uint32_t width, height, tileSize;
        std::size_t entries;
    };
    const Grid grids[] = {
        {"tile size 1, 2^16 across, 16 lines", 1u << 16, 16, 1, 100},
        {"tile size 3, widest, 6 lines", mostWidth, 6, 3, 0},
        {"tile size 65536 over 5 x 5", 5, 5, 1u << 16, 1},
        {"tile size 7, 9 x 2^16 lines", 9, 1u << 16, 7, 40},
    };
    for (const std::uint16_t type : lineTypes) {
        for (const Grid& grid : grids) {
            SCOPED_TRACE("tile type " + std::to_string(type) + ", " + grid.name);
            const Bytes file = Tiled(type, grid.width, grid.height, grid.tileSize,
                                     std::vector<qztest::TileEntryValues>(grid.entries, {0, 0}));
            const Image image = ingrtest::OpenBytes(file);
            ASSERT_NE(image, nullptr);
            const RowsRead read = ReadRows(image.get(), 0, grid.height);
            ASSERT_EQ(read.status, INGR_OK);
            EXPECT_EQ(read.damage.lines_read, grid.height);
            EXPECT_LE(static_cast<std::uint64_t>(read.peakWorkBytes),
                      WidthBound(type, grid.width) +
                          std::uint64_t{grid.tileSize < 64 ? grid.tileSize : 0} *
                              LineBytesOf(type, grid.width));
        }
    }
}

// Garbage in every coded type ends the decode with the damage it is, at the first line,
// however much more garbage follows, and the rows read white.
TEST(LibraryHostile, GarbageEndsInDamage) {
    const auto lineHeader = [](std::uint16_t words, std::uint16_t number) {
        Bytes header;
        qztest::PutLE16(header, 0x5900);
        qztest::PutLE16(header, words);
        qztest::PutLE16(header, number);
        qztest::PutLE16(header, 0);
        return header;
    };
    Bytes zeroPairs;  // type 10 with a line header: 100 pairs of count 0
    for (int i = 0; i < 100; ++i) qztest::PutLE32(zeroPairs, 0);
    struct Case {
        const char* name;
        std::uint16_t type;
        bool lineHeaders;
        Bytes data;
        ingr_damage_kind kind;
    };
    const Case cases[] = {
        {"type 9, W 0xFFFF", 9, true, qztest::Concat({lineHeader(0xFFFF, 1), Bytes(4000, 0)}),
         INGR_DAMAGE_BAD_LINE_HEADER},
        {"type 9, W 0", 9, true, qztest::Concat({lineHeader(0, 1), Bytes(64, 0)}),
         INGR_DAMAGE_BAD_LINE_HEADER},
        {"type 9, line number 0", 9, true, qztest::Concat({lineHeader(3, 0), Bytes{0x64, 0, 0, 0}}),
         INGR_DAMAGE_BAD_LINE_HEADER},
        {"type 9, runs of 0 for ever", 9, false, Bytes(1u << 20, 0), INGR_DAMAGE_CORRUPT_RUNS},
        {"type 9, runs past the width", 9, false, Bytes(64, 0xFF), INGR_DAMAGE_CORRUPT_RUNS},
        {"type 10, pairs of count 0 for ever", 10, false, Bytes(1u << 20, 0),
         INGR_DAMAGE_CORRUPT_RUNS},
        {"type 10, line of pairs of count 0", 10, true,
         qztest::Concat({lineHeader(202, 1), zeroPairs}), INGR_DAMAGE_CORRUPT_RUNS},
        {"type 10, value above 255", 10, false, Bytes{0x00, 0x01, 0x64, 0x00},
         INGR_DAMAGE_CORRUPT_RUNS},
        {"type 29, count byte 0", 29, false, Bytes(4096, 0), INGR_DAMAGE_UNKNOWN_CODE},
        {"type 27, count byte 0", 27, false, Bytes(4096, 0), INGR_DAMAGE_UNKNOWN_CODE},
        {"type 29, W 0xFFFF", 29, true, qztest::Concat({lineHeader(0xFFFF, 1), Bytes(400, 0x81)}),
         INGR_DAMAGE_BAD_LINE_HEADER},
        // Zeros are fill before a code that never comes: the data ends.
        {"type 24, all zeros", 24, false, Bytes(4096, 0x00), INGR_DAMAGE_END_OF_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Untiled(c.type, 100, 50, c.data, c.lineHeaders);
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        const RowsRead read = ReadRows(image.get(), 0, 50, true);
        ASSERT_EQ(read.status, INGR_OK);
        EXPECT_EQ(read.damage.kind, c.kind);
        EXPECT_EQ(read.damage.line, 0u);
        EXPECT_EQ(read.damage.lines_decoded, 0u);
        const std::uint8_t white = c.type == 9 || c.type == 24 ? 0x00 : 0xFF;
        for (const Bytes& row : read.rows) {
            ASSERT_EQ(row, Bytes(row.size(), white));
        }
    }
}

qztest::SamplePicture SmallPicture(std::uint16_t type, std::uint32_t width, std::uint32_t height) {
    qztest::SamplePicture picture{type, width, height, {}};
    const auto lineBytes = static_cast<std::size_t>(LineBytesOf(type, width));
    for (std::size_t i = 0; i < lineBytes * height; ++i) {
        // Runs and changes both, so that run-length types code runs and literals.
        picture.lines.push_back(static_cast<std::uint8_t>((i / 3) * 29 % 7 * 37));
    }
    if (type == 9 || type == 24) {
        for (std::uint32_t y = 0; y < height; ++y) {
            picture.lines[(y + 1) * lineBytes - 1] &=
                static_cast<std::uint8_t>(0xFFu << ((8 - width % 8) % 8));
        }
    }
    return picture;
}

// Every prefix of a small file of each type: open refuses it (the header is cut) or the
// rows read, the damage saying so whenever a row is not the whole file's.
TEST(LibraryHostile, EveryCutOfEverySmallFileReadsClean) {
    struct Form {
        std::string name;
        Bytes file;
        bool tiled;
    };
    std::vector<Form> forms;
    for (const std::uint16_t type : lineTypes) {
        const qztest::SamplePicture picture = SmallPicture(type, 11, 7);
        forms.push_back(
            {"type " + std::to_string(type), qztest::MakeUntiledFile(picture, false), false});
        if (HasLineHeaderForm(type)) {
            forms.push_back({"type " + std::to_string(type) + " with line headers",
                             qztest::MakeUntiledFile(picture, true), false});
        }
        forms.push_back({"tiles of type " + std::to_string(type),
                         qztest::TiledPicture(picture, 4).Build(), true});
    }
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const Image whole = ingrtest::OpenBytes(form.file);
        ASSERT_NE(whole, nullptr);
        const RowsRead full = ReadRows(whole.get(), 0, 7, true);
        ASSERT_EQ(full.status, INGR_OK);
        ASSERT_EQ(full.damage.kind, INGR_DAMAGE_NONE);
        for (std::size_t cut = 0; cut < form.file.size(); ++cut) {
            const Bytes part(form.file.begin(),
                             form.file.begin() + static_cast<std::ptrdiff_t>(cut));
            ingr_error error{};
            const Image image = ingrtest::OpenBytes(part, &error);
            if (image == nullptr) {
                ASSERT_TRUE(error.status == INGR_BAD_HEADER || error.status == INGR_NOT_INGR)
                    << "cut at " << cut << ": " << error.message;
                continue;
            }
            const RowsRead read = ReadRows(image.get(), 0, 7, true);
            ASSERT_EQ(read.status, INGR_OK) << "cut at " << cut;
            ASSERT_LE(read.damage.lines_decoded, read.damage.lines_read);
            if (read.rows != full.rows) {
                ASSERT_NE(read.damage.kind, INGR_DAMAGE_NONE) << "cut at " << cut;
                ASSERT_LT(read.damage.lines_decoded, 7u) << "cut at " << cut;
            }
            if (!form.tiled) {
                // The lines counted whole are the first ones, and they are the file's.
                for (std::uint32_t r = 0; r < read.damage.lines_decoded; ++r) {
                    ASSERT_EQ(read.rows[r], full.rows[r]) << "cut at " << cut << ", row " << r;
                }
            }
        }
    }
}

// The defaults are 2^20 pixels each way and 2^36 bytes; a header at a limit opens, one past
// it is refused, and the refusal comes before any working memory is charged: no more than a
// header that is not Intergraph's at all costs (the handle and its stream).
TEST(LibraryHostile, LimitsRefuseBeforeAnythingIsAllocated) {
    ingr_limits defaults{};
    ingr_default_limits(&defaults);
    EXPECT_EQ(defaults.max_width, 1u << 20);
    EXPECT_EQ(defaults.max_height, 1u << 20);
    EXPECT_EQ(defaults.max_image_bytes, std::uint64_t{1} << 36);

    const auto openCost = [](const Bytes& file, ingr_status& status, const ingr_limits* limits) {
        qztest::CountingMemory memory;
        const ingr_allocator allocator = memory.LibraryAllocator();
        ingr_image* image = nullptr;
        ingr_error error{};
        status = ingr_open_memory_ex(file.data(), file.size(), limits, &allocator, &image, &error);
        ingr_close(image);
        EXPECT_EQ(memory.Current().liveBytes, 0);
        return memory.Current().peakBytes;
    };
    Bytes notIngr = Untiled(2, 1, 1, {});
    notIngr[0] = 0;
    ingr_status status{};
    const long long fixedCost = openCost(notIngr, status, nullptr);
    ASSERT_EQ(status, INGR_NOT_INGR);

    struct Case {
        const char* name;
        Bytes file;
        ingr_limits limits;
        ingr_status status;
    };
    const std::uint32_t at36 = 1u << 16;  // lines of 2^20 bytes in 2^36 bytes
    const Case cases[] = {
        {"widest", Untiled(2, mostWidth, 1, {}), {}, INGR_OK},
        {"one pixel wider", Untiled(2, mostWidth + 1, 1, {}), {}, INGR_OVER_LIMIT},
        {"most lines", Untiled(2, 1, 1u << 20, {}), {}, INGR_OK},
        {"one line more", Untiled(2, 1, (1u << 20) + 1, {}), {}, INGR_OVER_LIMIT},
        {"2^36 bytes", Untiled(2, mostWidth, at36, {}), {}, INGR_OK},
        {"a line past 2^36 bytes", Untiled(2, mostWidth, at36 + 1, {}), {}, INGR_OVER_LIMIT},
        {"64-bit floats past 2^36 bytes",
         Untiled(6, mostWidth, at36 / 8 + 1, {}),
         {},
         INGR_OVER_LIMIT},
        {"bilevel of 2^36 bytes", Untiled(24, mostWidth, 1u << 19, {}), {}, INGR_OK},
        {"tiles past 2^36 bytes",
         Tiled(28, mostWidth, at36 / 3 + 1, 1u << 16, {{0, 0}}),
         {},
         INGR_OVER_LIMIT},
        {"past a caller's limit", Untiled(2, 100, 100, {}), {100, 100, 9999}, INGR_OVER_LIMIT},
        {"at a caller's limit", Untiled(2, 100, 100, {}), {100, 100, 10000}, INGR_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long cost = openCost(c.file, status, &c.limits);
        EXPECT_EQ(status, c.status);
        EXPECT_LE(cost, fixedCost) << "working memory charged at open";
    }
}

}  // namespace
