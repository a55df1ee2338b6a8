// The line decoders on pictures coded by the tests' writers, decoded from memory line after
// line into one line buffer: pixels per second of each data type, and a plain copy of the
// decoded bytes to compare the uncompressed types with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "LineEncoders.h"
#include "core/codings/LineDecoder.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/platform/ByteStream.h"

namespace {

constexpr std::uint32_t width = 4000;
constexpr std::uint32_t height = 1000;

// A picture like a scanned photograph or map: smooth areas quantised into runs of a few to
// some dozens of samples, with a band of fine detail.
qztest::SamplePicture OrdinaryPicture(std::uint16_t code) {
    qztest::SamplePicture picture{code, width, height, {}};
    const std::size_t lineBytes = qz::LineBytes(qz::LineShape{code, width, 1, false});
    picture.lines.assign(lineBytes * height, 0);
    const bool bilevel = code == 9 || code == 24;
    const std::size_t sampleBytes = bilevel ? 0 : lineBytes / width;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = picture.lines.data() + y * lineBytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double wave = std::sin(x / 97.0) * std::cos(y / 53.0) + std::sin((x + y) / 31.0);
            auto value = static_cast<std::uint8_t>(static_cast<int>((wave + 2.0) * 16.0) * 4);
            if (y % 100 < 10) value = static_cast<std::uint8_t>(value + (x * 7 + y) % 3);  // detail
            if (bilevel) {
                if (value > 64) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            } else {
                std::memset(line + x * sampleBytes, value, sampleBytes);
            }
        }
    }
    return picture;
}

void DecodeType(benchmark::State& state, std::uint16_t code, bool lineHeaders) {
    const qztest::SamplePicture picture = OrdinaryPicture(code);
    const std::vector<std::uint8_t> coded = qztest::EncodeLines(picture, lineHeaders);
    const qz::LineShape shape{code, width, height, lineHeaders};
    std::vector<std::uint8_t> line(qz::LineBytes(shape));
    for (auto _ : state) {
        qz::MemoryByteStream file(coded.data(), coded.size());
        auto decoder = qz::MakeLineDecoder(shape, file, nullptr);
        bool whole = true;
        for (std::uint32_t y = 0; y < height; ++y) whole &= decoder->DecodeLine(line.data());
        if (!whole) state.SkipWithError("a line did not come whole");
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
    state.counters["coded_bytes_per_pixel"] =
        static_cast<double>(coded.size()) / (double{width} * height);
}

// What an uncompressed decode is measured against: the same bytes read from a stream into
// the line, and copied once more.
void ReadAndCopy(benchmark::State& state, std::uint16_t code) {
    const qztest::SamplePicture picture = OrdinaryPicture(code);
    const std::size_t lineBytes = qz::LineBytes(qz::LineShape{code, width, 1, false});
    std::vector<std::uint8_t> line(lineBytes), copy(lineBytes);
    for (auto _ : state) {
        qz::MemoryByteStream file(picture.lines.data(), picture.lines.size());
        for (std::uint32_t y = 0; y < height; ++y) {
            file.Read(line.data(), lineBytes);
            std::memcpy(copy.data(), line.data(), lineBytes);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}

BENCHMARK_CAPTURE(ReadAndCopy, type2, 2);
BENCHMARK_CAPTURE(DecodeType, type2, 2, false);
BENCHMARK_CAPTURE(ReadAndCopy, type28, 28);
BENCHMARK_CAPTURE(DecodeType, type28, 28, false);
BENCHMARK_CAPTURE(ReadAndCopy, type6, 6);
BENCHMARK_CAPTURE(DecodeType, type6, 6, false);
BENCHMARK_CAPTURE(DecodeType, type10_headers, 10, true);
BENCHMARK_CAPTURE(DecodeType, type10, 10, false);
BENCHMARK_CAPTURE(DecodeType, type29, 29, false);
BENCHMARK_CAPTURE(DecodeType, type29_headers, 29, true);
BENCHMARK_CAPTURE(DecodeType, type27, 27, false);
BENCHMARK_CAPTURE(DecodeType, type9_headers, 9, true);
BENCHMARK_CAPTURE(DecodeType, type24, 24, false);

}  // namespace

BENCHMARK_MAIN();
