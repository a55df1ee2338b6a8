// Tiled files read on several threads give what one thread gives: the whole image (whole
// rows of tiles decoded straight into the caller's rows) and rows in bands (through the row
// of tiles held, and straight in where a band covers whole rows of tiles), for grey tiles and
// for bilevel tiles whose size is no multiple of 8, whose neighbours share bytes of a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "LibraryHelpers.h"
#include "ThreadsSetting.h"
#include "TiledLinesWriter.h"

namespace {

using ingrtest::Bytes;

struct ThreadsCase {
    const char* name;
    std::uint16_t code;
    std::uint32_t width, height, tileSize;  // wide enough for a row of tiles to be shared
};

const ThreadsCase threadsCases[] = {
    {"grey", 2, 4133, 600, 256},
    {"bilevelSharedBytes", 9, 5003, 520, 250},
};

qztest::SamplePicture MakePicture(const ThreadsCase& c) {
    qztest::SamplePicture picture{c.code, c.width, c.height, {}};
    const std::uint32_t lineBytes = c.code == 9 ? (c.width + 7) / 8 : c.width;
    picture.lines.assign(std::size_t{lineBytes} * c.height, 0);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        std::uint8_t* line = picture.lines.data() + std::size_t{y} * lineBytes;
        for (std::uint32_t x = 0; x < c.width; ++x) {
            if (c.code != 9) {
                line[x] = static_cast<std::uint8_t>(x * 7 + y * 13 + x / 97);
            } else if ((x / (1 + y % 5) + y / 3) % 3 == 0) {
                line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
    }
    return picture;
}

// The rows of the image read with `flags`, whole (band 0) or `band` rows at a time, through
// read callbacks; `threads` is set to how many threads called them (the worker threads of a
// tiled read read their tiles themselves).
Bytes ReadRows(const Bytes& file, unsigned flags, std::uint32_t band, int& threads) {
    ingrtest::BytesCallbacks callbacks(file, true);
    const ingr_read_callbacks given = callbacks.Callbacks();
    ingr_image* opened = nullptr;
    EXPECT_EQ(ingr_open_callbacks(&given, nullptr, nullptr, &opened, nullptr), INGR_OK);
    const ingrtest::Image image(opened);
    threads = 0;
    if (image == nullptr) return {};
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    ingr_get_layout(image.get(), flags, nullptr, &height, nullptr, nullptr, &rowBytes);
    Bytes rows(rowBytes * height, 0xA5);
    ingr_error error{};
    if (band == 0) {
        EXPECT_EQ(ingr_read_image(image.get(), rows.data(), rowBytes, flags, &error), INGR_OK)
            << error.message;
    }
    for (std::uint32_t first = 0; band != 0 && first < height; first += band) {
        const std::uint32_t count = std::min(band, height - first);
        EXPECT_EQ(ingr_read_rows(image.get(), first, count, rows.data() + first * rowBytes,
                                 rowBytes, flags, &error),
                  INGR_OK)
            << error.message;
    }
    ingr_damage damage{};
    EXPECT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
    EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
    EXPECT_EQ(damage.lines_decoded, height);
    threads = callbacks.ThreadsSeen();
    EXPECT_FALSE(callbacks.Overlapped()) << "two calls into the callbacks at once";
    return rows;
}

Bytes ReadRows(const Bytes& file, unsigned flags, std::uint32_t band) {
    int threads = 0;
    return ReadRows(file, flags, band, threads);
}

TEST(LibraryThreads, ThreadedReadsEqualTheOneThreadRead) {
    for (const ThreadsCase& c : threadsCases) {
        const qztest::SamplePicture picture = MakePicture(c);
        const Bytes file = qztest::TiledPicture(picture, c.tileSize).Build();
        const bool bilevel = c.code == 9;
        // Bilevel rows as bytes go through the row of tiles held; packed ones need no change.
        const std::vector<unsigned> flagSets =
            bilevel ? std::vector<unsigned>{0u, INGR_READ_PACKED_BITS} : std::vector<unsigned>{0u};
        for (const unsigned flags : flagSets) {
            Bytes oneThread;
            {
                const qztest::ThreadsSetting setting("1");
                int threads = 0;
                oneThread = ReadRows(file, flags, 0, threads);
                EXPECT_EQ(threads, 1) << c.name;
            }
            // Stored lines as the file holds them: packed bits, or grey bytes.
            if (flags == INGR_READ_PACKED_BITS || !bilevel) {
                EXPECT_EQ(oneThread, picture.lines) << c.name;
            }
            // Bands of rows within one row of tiles, and bands that also cover whole ones.
            for (const std::uint32_t band : {0u, 100u, 300u}) {
                SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(flags) + ", band " +
                             std::to_string(band));
                const qztest::ThreadsSetting setting("6");
                int threads = 0;
                EXPECT_EQ(ReadRows(file, flags, band, threads), oneThread);
                EXPECT_GT(threads, 1);
            }
        }
    }
}

// Rows read again, out of order, after a read that took part of a row of tiles straight into
// the caller's rows: the lines the held row lacks are decoded afresh, the others copied. For
// bilevel the reads alternate packed bits (straight in) and bytes (a line at a time).
TEST(LibraryThreads, RowsReadAgainOutOfOrderAreTheWholeImagesRows) {
    const std::pair<std::uint32_t, std::uint32_t> reads[] = {
        {100, 100}, {0, 300}, {120, 5}, {250, 20}, {510, 10}, {0, 520}, {260, 1}, {150, 20}};
    for (const ThreadsCase& c : threadsCases) {
        const qztest::SamplePicture picture = MakePicture(c);
        const Bytes file = qztest::TiledPicture(picture, c.tileSize).Build();
        const std::vector<unsigned> flagSets =
            c.code == 9 ? std::vector<unsigned>{INGR_READ_PACKED_BITS, 0u}
                        : std::vector<unsigned>{0u};
        std::vector<Bytes> wholes;
        for (const unsigned flags : flagSets) wholes.push_back(ReadRows(file, flags, 0));
        for (const char* threads : {"1", "6"}) {
            const qztest::ThreadsSetting setting(threads);
            const ingrtest::Image image = ingrtest::OpenBytes(file);
            ASSERT_NE(image, nullptr);
            for (std::size_t i = 0; i < std::size(reads); ++i) {
                const auto [first, count] = reads[i];
                const unsigned flags = flagSets[i % flagSets.size()];
                SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(flags) +
                             ", threads " + threads + ", rows " + std::to_string(first) + "+" +
                             std::to_string(count));
                std::size_t rowBytes = 0;
                ingr_get_layout(image.get(), flags, nullptr, nullptr, nullptr, nullptr, &rowBytes);
                Bytes rows(rowBytes * count, 0xA5);
                ASSERT_EQ(ingr_read_rows(image.get(), first, count, rows.data(), rowBytes, flags,
                                         nullptr),
                          INGR_OK);
                const Bytes& whole = wholes[i % flagSets.size()];
                const auto from = whole.begin() + static_cast<std::ptrdiff_t>(first * rowBytes);
                EXPECT_TRUE(std::equal(rows.begin(), rows.end(), from));
            }
        }
    }
}

}  // namespace
