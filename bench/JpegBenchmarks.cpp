// A 10000 x 10000 colour picture in 256-pixel JPEG tiles (40 x 40 tiles, the last column
// and row clipped to 16 pixels), coded by libjpeg with the tables of JPEG tiles. Ours: the
// reader library's whole-image read from open to close, on one thread and on all. Theirs:
// libjpeg-turbo decoding each tile's standalone stream (its header and the same scan data)
// from memory, one after another on one thread, every line straight into a picture of the
// same size, as a program that kept its tiles as JPEG files would. Both decode into one
// picture buffer obtained and touched before the timing: what is compared is the decoding,
// not the first touch of 300 MB of fresh pages, which on a virtual machine costs as much as
// the decode and does not spread over threads. Before timing, our read is checked byte for
// byte against theirs.
#include "JpegBenchmarks.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "BenchInputs.h"
#include "HeapPeak.h"
#include "JpegTiles.h"
#include "PairTiming.h"
#include "ingr/ingr.h"

namespace qzbench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t side = 10000;
constexpr std::uint32_t tileSize = 256;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An aerial-photo-like picture: smooth fields of colour, field edges and fine texture.
std::array<std::uint8_t, 3> Photo(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t field = (x / 700) * 31 + (y / 530) * 17;
    const std::uint32_t texture = (x * 2654435761u ^ y * 40503u) >> 28;
    return {static_cast<std::uint8_t>(60 + field * 37 % 120 + texture),
            static_cast<std::uint8_t>(80 + field * 53 % 110 + (x + y) % 16),
            static_cast<std::uint8_t>(40 + field * 71 % 90 + texture / 2)};
}

struct JpegInput {
    std::filesystem::path path;
    std::vector<qztest::Bytes> streams;  // in entry order
    std::string error;
};

const JpegInput& Input() {
    static const JpegInput input = [] {
        JpegInput made;
        if (Workspace().empty()) {
            made.error = "no workspace folder";
            return made;
        }
        std::fprintf(stderr, "coding the 10000 x 10000 JPEG-tiled picture...\n");
        qztest::JpegTiledFile tiled =
            qztest::JpegTiledPicture(true, side, side, tileSize, 30, Photo);
        for (qztest::JpegTileCode& code : tiled.codes)
            made.streams.push_back(std::move(code.stream));
        const qztest::Bytes file = tiled.builder.Build();
        made.path = Workspace() / "jpeg-colour-10000.cot";
        std::ofstream out(made.path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        if (!out) made.error = "cannot write the JPEG-tiled file";
        return made;
    }();
    return input;
}

constexpr std::size_t pictureBytes = std::size_t{side} * side * 3;

// Ours: open, read the whole image into `picture`, close. Negative when it fails.
double LibraryRead(const std::filesystem::path& path, std::uint8_t* picture) {
    const Clock::time_point start = Clock::now();
    ingr_image* image = nullptr;
    if (ingr_open_file(path.c_str(), nullptr, &image, nullptr) != INGR_OK) return -1;
    const bool read = ingr_read_image(image, picture, std::size_t{side} * 3, 0, nullptr) == INGR_OK;
    ingr_close(image);
    const double seconds = SecondsSince(start);
    return read ? seconds : -1;
}

// Theirs: every tile's stream decoded in turn with one decompressor, lines placed straight
// into `picture` (a clipped tile's lines through one tile-wide line).
double LibjpegRead(const std::vector<qztest::Bytes>& streams, std::uint8_t* picture) {
    const Clock::time_point start = Clock::now();
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    std::vector<std::uint8_t> wide(std::size_t{tileSize} * 3);
    constexpr std::uint32_t across = (side + tileSize - 1) / tileSize;
    for (std::size_t index = 0; index < streams.size(); ++index) {
        const std::uint32_t x0 = static_cast<std::uint32_t>(index % across) * tileSize;
        const std::uint32_t y0 = static_cast<std::uint32_t>(index / across) * tileSize;
        const std::uint32_t width = std::min(tileSize, side - x0);
        const std::uint32_t lines = std::min(tileSize, side - y0);
        jpeg_mem_src(&d, streams[index].data(), static_cast<unsigned long>(streams[index].size()));
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        for (std::uint32_t y = 0; y < lines; ++y) {
            std::uint8_t* place = picture + (std::size_t{y0 + y} * side + x0) * 3;
            JSAMPROW row = width == tileSize ? place : wide.data();
            jpeg_read_scanlines(&d, &row, 1);
            if (row != place) std::memcpy(place, wide.data(), std::size_t{width} * 3);
        }
        jpeg_abort_decompress(&d);  // the lines below the picture are not wanted
    }
    jpeg_destroy_decompress(&d);
    return SecondsSince(start);
}

TimedPair Prepare() {
    TimedPair pair;
    const JpegInput& input = Input();
    if (!input.error.empty()) {
        pair.error = input.error;
        return pair;
    }
    auto picture = std::make_shared<std::vector<std::uint8_t>>(pictureBytes);
    std::vector<std::uint8_t> theirs(pictureBytes);
    if (LibraryRead(input.path, picture->data()) < 0 ||
        LibjpegRead(input.streams, theirs.data()) < 0) {
        pair.error = "a read failed";
        return pair;
    }
    if (*picture != theirs) {
        pair.error = "the library's picture differs from libjpeg's";
        return pair;
    }
    {
        // The peak heap of a read into a picture of its own (libjpeg's allocations counted
        // too): the picture and the read's working memory.
        ResetHeapPeak();
        const std::size_t before = HeapLiveBytes();
        std::vector<std::uint8_t> fresh(pictureBytes);
        LibraryRead(input.path, fresh.data());
        if (HeapCountingAvailable()) pair.peakBytes = static_cast<double>(HeapPeakBytes() - before);
    }
    pair.ours = [path = input.path, picture] { return LibraryRead(path, picture->data()); };
    pair.other = [&streams = input.streams, picture] {
        return LibjpegRead(streams, picture->data());
    };
    pair.width = side;
    pair.pixels = std::uint64_t{side} * side;
    pair.blockBytes = static_cast<double>(pictureBytes);
    return pair;
}

}  // namespace

void RegisterJpegCases() {
    const char* peer = "libjpeg-turbo, tiles one after another";
    AddTimedPair("Library/Type65Jpeg/Colour10000Tiles256/1thread", {peer, 1.1, 1}, Prepare, "1");
    AddTimedPair("Library/Type65Jpeg/Colour10000Tiles256/allthreads", {peer, 0.2, 1}, Prepare,
                 nullptr);
}

}  // namespace qzbench
