// The rotation benchmarks. Every case turns one large packed bitmap (RotatePackedDib, as the
// tiled read calls it) and, iteration by iteration in the same run, copies the same block:
// a new block of the same size from the same allocation call and one memcpy of its bytes.
// The copy is the least a turn can cost, since a turn too obtains a new block and writes
// each of its bytes once; the goal is a turn within a small multiple of it. Neither time
// includes freeing the new block. Before a case is timed its first turn is checked pixel for
// pixel against the quarter-turn mapping, and its peak heap is taken.
#include "RotationBenchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "GoalSummary.h"
#include "HeapPeak.h"
#include "Random.h"
#include "qzrdINGR/qzGlobalMemory.h"
#include "tiles/BitmapRotation.h"

namespace qzbench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TurnShape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t bitCount;  // 1, 8 or 24
    std::int32_t angle;
};

std::size_t RowBytes(std::uint32_t pixels, std::uint16_t bitCount) {
    return (static_cast<std::size_t>(pixels) * bitCount + 31) / 32 * 4;
}

std::size_t HeaderAndPaletteBytes(std::uint16_t bitCount) {
    return 40 + 4 * (bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0);
}

void PutLE32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Global blocks that the cases hold; freed when the holder goes.
struct FreeGlobal {
    void operator()(QzGlobalBlock* block) const { GlobalFree(block); }
};
using GlobalHolder = std::unique_ptr<QzGlobalBlock, FreeGlobal>;

// A bottom-up bitmap of pseudo-random pixels with a grey palette (none at 24 bits); padding
// bytes 0.
GlobalHolder MakeSource(const TurnShape& shape) {
    const std::size_t header = HeaderAndPaletteBytes(shape.bitCount);
    const std::size_t stride = RowBytes(shape.width, shape.bitCount);
    const std::size_t size = header + stride * shape.height;
    GlobalHolder block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    if (!block) return block;
    auto* dib = static_cast<std::uint8_t*>(GlobalLock(block.get()));
    PutLE32(dib, 40);
    PutLE32(dib + 4, shape.width);
    PutLE32(dib + 8, shape.height);
    dib[12] = 1;
    dib[14] = static_cast<std::uint8_t>(shape.bitCount);
    PutLE32(dib + 20, static_cast<std::uint32_t>(stride * shape.height));
    for (std::size_t entry = 0; entry < (header - 40) / 4; ++entry) {
        const auto grey =
            static_cast<std::uint8_t>(shape.bitCount == 1 ? 255 - 255 * entry : entry);
        std::memset(dib + 40 + 4 * entry, grey, 3);
    }
    Random random(shape.width * 31u + shape.height);
    const std::size_t pixelBytes = (static_cast<std::size_t>(shape.width) * shape.bitCount + 7) / 8;
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        std::uint8_t* bytes = dib + header + row * stride;
        for (std::size_t at = 0; at < pixelBytes; at += 8) {
            const std::uint64_t value = random.Next();
            std::memcpy(bytes + at, &value, std::min<std::size_t>(8, pixelBytes - at));
        }
        // The bits after the last pixel of a 1-bit row are no pixels: 0, as a read leaves them.
        if (shape.bitCount == 1 && shape.width % 8 != 0) {
            bytes[pixelBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (shape.width % 8));
        }
    }
    GlobalUnlock(block.get());
    return block;
}

std::uint32_t Pixel(const std::uint8_t* row, std::uint32_t x, std::uint16_t bitCount) {
    if (bitCount == 8) return row[x];
    if (bitCount == 24) {
        const std::uint8_t* pixel = row + 3 * std::size_t{x};
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    }
    return (std::uint32_t{row[x / 8]} >> (7 - x % 8)) & 1u;
}

// Empty when `turned` is `source` turned by the case's angle: new memory row n, pixel k, is
// (90) source column n of memory row H - 1 - k, or (270) column W - 1 - n of row k.
std::string CheckTurn(HGLOBAL source, HGLOBAL turned, const TurnShape& shape) {
    const std::size_t header = HeaderAndPaletteBytes(shape.bitCount);
    const std::size_t sourceStride = RowBytes(shape.width, shape.bitCount);
    const std::size_t newStride = RowBytes(shape.height, shape.bitCount);
    if (GlobalSize(turned) != header + newStride * shape.width) return "turned block size";
    const auto* from = static_cast<const std::uint8_t*>(GlobalLock(source));
    const auto* to = static_cast<const std::uint8_t*>(GlobalLock(turned));
    std::string error;
    for (std::uint32_t n = 0; n < shape.width && error.empty(); ++n) {
        const std::uint32_t column = shape.angle == 90 ? n : shape.width - 1 - n;
        const std::uint8_t* row = to + header + n * newStride;
        for (std::uint32_t k = 0; k < shape.height; ++k) {
            const std::uint32_t sourceRow = shape.angle == 90 ? shape.height - 1 - k : k;
            const std::uint8_t* in = from + header + sourceRow * sourceStride;
            if (Pixel(row, k, shape.bitCount) != Pixel(in, column, shape.bitCount)) {
                error = "new row " + std::to_string(n) + ", pixel " + std::to_string(k);
                break;
            }
        }
    }
    GlobalUnlock(turned);
    GlobalUnlock(source);
    return error;
}

// The counterpart of a turn: a new block of the same size, the same bytes, in one memcpy.
GlobalHolder CopyBlock(HGLOBAL source) {
    const std::size_t size = GlobalSize(source);
    GlobalHolder copy(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!copy) return copy;
    const void* from = GlobalLock(source);
    void* to = GlobalLock(copy.get());
    std::memcpy(to, from, size);
    GlobalUnlock(copy.get());
    GlobalUnlock(source);
    return copy;
}

struct PreparedTurn {
    std::string error;
    GlobalHolder source;
    double peakBytes = -1;
    double blockBytes = 0;
};

PreparedTurn PrepareTurn(const TurnShape& shape) {
    PreparedTurn prepared;
    prepared.source = MakeSource(shape);
    if (!prepared.source) {
        prepared.error = "no memory for the source bitmap";
        return prepared;
    }
    ResetHeapPeak();
    const std::size_t before = HeapLiveBytes();
    const GlobalHolder turned(qz::RotatePackedDib(prepared.source.get(), shape.angle));
    if (!turned) {
        prepared.error = "the turn fails";
        return prepared;
    }
    if (HeapCountingAvailable()) {
        prepared.peakBytes = static_cast<double>(HeapPeakBytes() - before);
    }
    prepared.blockBytes = static_cast<double>(GlobalSize(turned.get()));
    const std::string error = CheckTurn(prepared.source.get(), turned.get(), shape);
    if (!error.empty()) prepared.error = "turned bitmap differs from the mapping at " + error;
    return prepared;
}

void TimeTurn(benchmark::State& state, const TurnShape& shape, const PreparedTurn& prepared) {
    if (!prepared.error.empty()) {
        state.SkipWithError(prepared.error.c_str());
        return;
    }
    double ourSeconds = 0, copySeconds = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        // The two take turns at going first, so neither always finds the caches warm.
        const bool copyFirst = iteration++ % 2 == 1;
        double copy = 0;
        auto timeCopy = [&] {
            const Clock::time_point start = Clock::now();
            const GlobalHolder copied = CopyBlock(prepared.source.get());
            copy = SecondsSince(start);
            return copied != nullptr;  // freed untimed
        };
        if (copyFirst && !timeCopy()) {
            state.SkipWithError("the copy fails");
            break;
        }
        const Clock::time_point start = Clock::now();
        HGLOBAL turned = qz::RotatePackedDib(prepared.source.get(), shape.angle);
        const double ours = SecondsSince(start);
        if (turned == nullptr) {
            state.SkipWithError("the turn fails");
            break;
        }
        GlobalFree(turned);
        if (!copyFirst && !timeCopy()) {
            state.SkipWithError("the copy fails");
            break;
        }
        state.SetIterationTime(ours);
        ourSeconds += ours;
        copySeconds += copy;
    }
    if (state.error_occurred() || iteration == 0) return;
    const auto n = static_cast<double>(iteration);
    const double pixels = static_cast<double>(shape.width) * shape.height;
    state.counters["Mpx/s"] = pixels * n / ourSeconds / 1e6;
    state.counters["ours_ms"] = ourSeconds / n * 1e3;
    state.counters["other_ms"] = copySeconds / n * 1e3;
    state.counters["ratio"] = ourSeconds / copySeconds;
    state.counters["width"] = shape.width;
    state.counters["block_MiB"] = prepared.blockBytes / 1048576.0;
    if (prepared.peakBytes >= 0) state.counters["peak_MiB"] = prepared.peakBytes / 1048576.0;
}

void AddTurnCase(const TurnShape& shape) {
    const std::string name = "Rotate" + std::to_string(shape.bitCount) + "bit/" +
                             std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                             "/" + std::to_string(shape.angle);
    // The turned block is the only one a turn holds: the source is the caller's.
    RegisterGoal(name, {"block copy", 3.0, 1});
    // Made on the first run of the case only; the library runs a case several times.
    auto prepared = std::make_shared<std::optional<PreparedTurn>>();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [shape, prepared](benchmark::State& state) {
                                     if (!*prepared) *prepared = PrepareTurn(shape);
                                     TimeTurn(state, shape, **prepared);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterRotationCases() {
    // 16 MiB of pixels each: square at 1, 8 and 24 bits, and a wide and a tall 1-bit band.
    const TurnShape shapes[] = {
        {11584, 11584, 1, 0},
        {4096, 4096, 8, 0},
        {2364, 2364, 24, 0},
        {131072, 1024, 1, 0},
        {1024, 131072, 1, 0},
    };
    for (const TurnShape& shape : shapes) {
        for (const std::int32_t angle : {90, 270}) {
            TurnShape turn = shape;
            turn.angle = angle;
            AddTurnCase(turn);
        }
    }
}

}  // namespace qzbench
