// The reader library timed on the benchmark pictures: its whole-image read (stored order,
// bilevel as packed bits) and its reads of rows a band at a time, each against the module's
// read of the same file (qzReadImageW, which hands back packed bits for bilevel images);
// the uncompressed types against a plain read and copy of their bytes; the 8-bit run-length
// types against a goal speed. Our time runs from the open to the close and includes
// obtaining the caller's buffer (freeing it is not timed, as the module's bitmap is not).
// Before a case is timed, the library's first read is checked row by row against the
// picture that was written and its peak heap is taken.
#include "LibraryBenchmarks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchInputs.h"
#include "HeapPeak.h"
#include "IngrBenchFiles.h"
#include "LineEncoders.h"
#include "PairTiming.h"
#include "TestPictures.h"
#include "ingr/ingr.h"
#include "qzrdINGR/qzGlobalMemory.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qzbench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr std::uint32_t side = 10000;
constexpr std::uint32_t tileSize = 256;
constexpr std::size_t bandBytesWanted = std::size_t{1} << 20;

// Writes the expected bytes of stored row y (rowBytes of them) into `row`.
using ExpectedRow = std::function<void(std::uint32_t y, std::uint8_t* row)>;
using Writer = std::function<bool(const std::filesystem::path&, std::string&)>;

// A file of the workspace, written once for all the cases that read it.
struct BenchFile {
    std::filesystem::path path;
    std::uint32_t width = 0, height = 0;
    ExpectedRow expected;
    std::string error;
};

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());  // the workspace path is ASCII
}

double ModuleReadSeconds(const std::u16string& path) {
    HGLOBAL bitmap = nullptr;
    std::int32_t xDpi = 0, yDpi = 0;
    QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
    const Clock::time_point start = Clock::now();
    const QzStatus status = qzReadImageW(path.c_str(), &bitmap, &xDpi, &yDpi, description);
    const double seconds = SecondsSince(start);
    if (status != S_OK) return -1;
    GlobalFree(bitmap);
    return seconds;
}

enum class ReadKind { image, rows };

// The caller's buffer of a whole image, obtained as the module obtains its bitmap: large
// blocks aligned to 2 MiB and advised to transparent huge pages, so that the first touch of
// each page costs the same in both.
struct FreeBlock {
    void operator()(std::uint8_t* block) const { std::free(block); }
};
using Block = std::unique_ptr<std::uint8_t[], FreeBlock>;

// `size` becomes the size obtained.
Block ObtainBlock(std::size_t& size) {
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    if (size < 4 * hugePage) return Block(static_cast<std::uint8_t*>(std::malloc(size)));
    const std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
    size = rounded;
    Block block(static_cast<std::uint8_t*>(std::aligned_alloc(hugePage, rounded)));
#ifdef MADV_HUGEPAGE
    if (block) ::madvise(block.get(), rounded, MADV_HUGEPAGE);
#endif
    return block;
}

// Rows handed to a check as they are read: first row, count, rows `stride` apart.
using RowsSeen =
    std::function<bool(std::uint32_t, std::uint32_t, const std::uint8_t*, std::size_t)>;

struct LibraryRead {
    double seconds = -1;
    std::size_t bufferBytes = 0;
    std::string error;
};

LibraryRead ReadWithLibrary(const std::filesystem::path& path, ReadKind kind,
                            const RowsSeen& seen = nullptr) {
    LibraryRead read;
    const unsigned flags = INGR_READ_PACKED_BITS;
    Block buffer;
    const Clock::time_point start = Clock::now();
    ingr_image* image = nullptr;
    ingr_error error{};
    if (ingr_open_file(path.c_str(), nullptr, &image, &error) != INGR_OK) {
        read.error = std::string("the library refuses the file: ") + error.message;
        return read;
    }
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    ingr_get_layout(image, flags, nullptr, &height, nullptr, nullptr, &rowBytes);
    bool ok = true;
    if (kind == ReadKind::image) {
        read.bufferBytes = rowBytes * height;
        buffer = ObtainBlock(read.bufferBytes);
        ok = buffer && ingr_read_image(image, buffer.get(), rowBytes, flags, &error) == INGR_OK;
        if (ok && seen) ok = seen(0, height, buffer.get(), rowBytes);
    } else {
        const auto band = static_cast<std::uint32_t>(
            std::clamp<std::size_t>(bandBytesWanted / rowBytes, 1, std::max(height, 1u)));
        read.bufferBytes = rowBytes * band;
        buffer = ObtainBlock(read.bufferBytes);
        for (std::uint32_t first = 0; ok && first < height; first += band) {
            const std::uint32_t count = std::min(band, height - first);
            ok = ingr_read_rows(image, first, count, buffer.get(), rowBytes, flags, &error) ==
                 INGR_OK;
            if (ok && seen) ok = seen(first, count, buffer.get(), rowBytes);
        }
    }
    ingr_damage damage{};
    if (seen && ok && ingr_get_damage(image, &damage) == INGR_OK &&
        (damage.kind != INGR_DAMAGE_NONE || damage.lines_decoded != height)) {
        read.error = std::string("the library finds damage: ") + damage.description;
    }
    ingr_close(image);
    const double seconds = SecondsSince(start);
    if (!ok && read.error.empty()) read.error = std::string("the read fails: ") + error.message;
    if (read.error.empty()) read.seconds = seconds;
    return read;
}

// The first read of a case: every row checked, the peak heap taken.
TimedPair Prepare(const BenchFile& file, ReadKind kind, bool againstModule) {
    TimedPair pair;
    if (!file.error.empty()) {
        pair.error = file.error;
        return pair;
    }
    std::vector<std::uint8_t> want;
    std::string mismatch;
    const RowsSeen check = [&](std::uint32_t first, std::uint32_t count, const std::uint8_t* rows,
                               std::size_t rowBytes) {
        want.resize(rowBytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            file.expected(first + i, want.data());
            if (std::memcmp(want.data(), rows + i * rowBytes, rowBytes) != 0) {
                mismatch = "row " + std::to_string(first + i) + " differs from the picture";
                return false;
            }
        }
        return true;
    };
    ResetHeapPeak();
    const std::size_t before = HeapLiveBytes();
    const LibraryRead first = ReadWithLibrary(file.path, kind, check);
    if (!first.error.empty() || !mismatch.empty()) {
        pair.error = mismatch.empty() ? first.error : mismatch;
        return pair;
    }
    if (HeapCountingAvailable()) pair.peakBytes = static_cast<double>(HeapPeakBytes() - before);
    pair.blockBytes = static_cast<double>(first.bufferBytes);
    pair.width = file.width;
    pair.pixels = std::uint64_t{file.width} * file.height;
    const std::filesystem::path path = file.path;
    pair.ours = [path, kind] { return ReadWithLibrary(path, kind).seconds; };
    if (againstModule) {
        pair.other = [wide = Utf16(path.string())] { return ModuleReadSeconds(wide); };
    }
    return pair;
}

// The plain read that an uncompressed read is measured against: the data read in large
// pieces into a staging buffer and copied into a new image buffer.
double ReadAndCopySeconds(const std::filesystem::path& path, std::uint64_t offset,
                          std::size_t size) {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    constexpr std::size_t piece = 1 << 20;
    std::size_t obtained = size;
    const Block image = ObtainBlock(obtained);
    auto staging = std::make_unique_for_overwrite<std::uint8_t[]>(piece);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, staging.get(), std::min(piece, size - done),
                                    static_cast<off_t>(offset + done));
        if (got <= 0) break;
        std::memcpy(image.get() + done, staging.get(), static_cast<std::size_t>(got));
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    const double seconds = SecondsSince(start);
    return done == size ? seconds : -1;
}

std::shared_ptr<BenchFile> MakeFile(const char* name, std::uint32_t width, std::uint32_t height,
                                    const Writer& write, ExpectedRow expected) {
    auto file = std::make_shared<BenchFile>();
    file->width = width;
    file->height = height;
    file->expected = std::move(expected);
    if (Workspace().empty()) {
        file->error = "cannot create a temporary folder";
        return file;
    }
    file->path = Workspace() / (std::string("library.") + name + ".cot");
    write(file->path, file->error);
    return file;
}

// Each file is made when a case first needs it and kept for the rest of the run.
using FileMaker = std::function<std::shared_ptr<BenchFile>()>;
FileMaker Once(FileMaker make) {
    auto made = std::make_shared<std::shared_ptr<BenchFile>>();
    return [made, make] {
        if (!*made) *made = make();
        return *made;
    };
}

ExpectedRow BilevelRows(const BilevelImage& image, bool inverted) {
    return [&image, inverted](std::uint32_t y, std::uint8_t* row) {
        const std::size_t bytes = image.Stride();
        const std::uint8_t* bits = image.Row(static_cast<std::int32_t>(y));
        for (std::size_t i = 0; i < bytes; ++i) {
            row[i] = inverted ? static_cast<std::uint8_t>(~bits[i]) : bits[i];
        }
        // Pixels past the width read as 0.
        if (const unsigned used = static_cast<unsigned>(image.Width()) % 8; used != 0)
            row[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> used);
    };
}

ExpectedRow GreyRows(std::uint32_t width) {
    return [width](std::uint32_t y, std::uint8_t* row) { MakeGreyLine(y, width, row); };
}

// The colour map's planes, interleaved (type 27) or its red plane alone (types 10 and 29).
ExpectedRow ColourRows(std::uint32_t width, bool redOnly) {
    return [width, redOnly](std::uint32_t y, std::uint8_t* row) {
        std::vector<std::uint8_t> red(width), green(width), blue(width);
        MakeColourLine(y, width, red.data(), green.data(), blue.data());
        for (std::uint32_t x = 0; x < width; ++x) {
            if (redOnly) {
                row[x] = red[x];
                continue;
            }
            row[3 * std::size_t{x}] = red[x];
            row[3 * std::size_t{x} + 1] = green[x];
            row[3 * std::size_t{x} + 2] = blue[x];
        }
    };
}

// The drawing of the module's type 9 case, made on first use.
const BilevelImage& Drawing9() {
    static const BilevelImage drawing = MakeScannedDrawing(side, side, 9);
    return drawing;
}

FileMaker Group4File(G4PictureKind kind, bool tiled) {
    return Once([kind, tiled] {
        const G4Picture& picture = GetG4Picture(kind);
        const std::string name = std::string(G4PictureName(kind)) + (tiled ? ".type65" : ".type24");
        const auto width = static_cast<std::uint32_t>(picture.image.Width());
        const auto height = static_cast<std::uint32_t>(picture.image.Height());
        auto file = MakeFile(
            name.c_str(), width, height,
            [&picture, tiled](const std::filesystem::path& path, std::string& error) {
                if (!picture.error.empty()) {
                    error = picture.error;
                    return false;
                }
                return tiled ? WriteTiledGroup4File(path, picture.image, tileSize, 0, error)
                             : WriteType24File(path, picture.image, picture.group4, error);
            },
            BilevelRows(picture.image, false));
        return file;
    });
}

// The module's five types, read by both faces: whole and in bands, the tiled ones on one
// thread and on all.
void RegisterAgainstModule() {
    const CaseGoal goal{"module read", 1.0, 1};
    struct Source {
        std::string name;
        FileMaker file;
        bool tiled;
    };
    std::vector<Source> sources;
    for (G4PictureKind kind : {G4PictureKind::scannedDrawing, G4PictureKind::textPage}) {
        sources.push_back(
            {std::string("Type24/") + G4PictureName(kind), Group4File(kind, false), false});
    }
    for (G4PictureKind kind : {G4PictureKind::scannedDrawing, G4PictureKind::textPage}) {
        sources.push_back(
            {std::string("Type65G4/") + G4PictureName(kind), Group4File(kind, true), true});
    }
    sources.push_back({"Type2/Grey10000", Once([] {
                           return MakeFile(
                               "grey.type2", side, side,
                               [](const std::filesystem::path& path, std::string& error) {
                                   return WriteType2File(path, side, side, error);
                               },
                               GreyRows(side));
                       }),
                       false});
    sources.push_back({"Type65Grey/Grey10000", Once([] {
                           return MakeFile(
                               "grey.type65", side, side,
                               [](const std::filesystem::path& path, std::string& error) {
                                   return WriteTiledGreyFile(path, side, side, tileSize, error);
                               },
                               GreyRows(side));
                       }),
                       true});
    sources.push_back({"Type9/Drawing10000", Once([] {
                           return MakeFile(
                               "drawing.type9", side, side,
                               [](const std::filesystem::path& path, std::string& error) {
                                   return WriteType9File(path, Drawing9(), error);
                               },
                               BilevelRows(Drawing9(), false));
                       }),
                       false});
    sources.push_back({"Type27/ColourMap10000", Once([] {
                           return MakeFile(
                               "colourmap.type27", side, side,
                               [](const std::filesystem::path& path, std::string& error) {
                                   return WriteType27File(path, side, side, error);
                               },
                               ColourRows(side, false));
                       }),
                       false});
    for (const Source& source : sources) {
        for (ReadKind kind : {ReadKind::image, ReadKind::rows}) {
            const std::string name =
                "Library/" + source.name + (kind == ReadKind::image ? "/image" : "/rows");
            const FileMaker file = source.file;
            const auto prepare = [file, kind] { return Prepare(*file(), kind, true); };
            if (!source.tiled) {
                AddTimedPair(name, goal, prepare);
                continue;
            }
            AddTimedPair(name + "/threads:1", goal, prepare, "1");
            AddTimedPair(name + "/threads:all", goal, prepare, nullptr);
        }
    }
}

// Types the module does not read: uncompressed against a plain read and copy, run lengths
// against 500 million pixels per second.
void RegisterLibraryOnly() {
    constexpr std::uint32_t width = 4000, height = 4000;
    for (const std::uint16_t type : {std::uint16_t{3}, std::uint16_t{4}, std::uint16_t{5},
                                     std::uint16_t{6}, std::uint16_t{28}}) {
        const std::string name = "type" + std::to_string(type);
        const FileMaker file = Once([type, name] {
            return MakeFile(
                name.c_str(), width, height,
                [type](const std::filesystem::path& path, std::string& error) {
                    return WriteUncompressedFile(path, type, width, height, error);
                },
                [type](std::uint32_t y, std::uint8_t* row) {
                    MakeUncompressedLine(type, y, width, row);
                });
        });
        AddTimedPair("Library/Type" + std::to_string(type) + "/Uncompressed4000/image",
                     {"read + copy", 2.0, 1}, [file, type] {
                         TimedPair pair = Prepare(*file(), ReadKind::image, false);
                         const std::size_t bytes =
                             std::size_t{width} * height * qztest::PixelBytes(type);
                         pair.other = [path = file()->path, bytes] {
                             return ReadAndCopySeconds(path, 1024, bytes);
                         };
                         return pair;
                     });
    }
    constexpr double goalPixelsPerSecond = 500e6;
    const auto runLengthCase = [&](const char* name, auto write) {
        const FileMaker file = Once(
            [name, write] { return MakeFile(name, side, side, write, ColourRows(side, true)); });
        for (ReadKind kind : {ReadKind::image, ReadKind::rows}) {
            AddTimedPair(std::string("Library/") + name + "/ColourMapRed10000" +
                             (kind == ReadKind::image ? "/image" : "/rows"),
                         {"500 Mpx/s", 1.0, 1}, [file, kind] {
                             TimedPair pair = Prepare(*file(), kind, false);
                             pair.limitSeconds = double{side} * side / goalPixelsPerSecond;
                             return pair;
                         });
        }
    };
    runLengthCase("Type10", [](const std::filesystem::path& path, std::string& error) {
        return WriteType10File(path, side, side, error);
    });
    runLengthCase("Type29", [](const std::filesystem::path& path, std::string& error) {
        return WriteType29File(path, side, side, error);
    });
}

}  // namespace

void RegisterLibraryCases() {
    RegisterAgainstModule();
    RegisterLibraryOnly();
}

}  // namespace qzbench
