// ingr_default_picture and ingr_create_*: the picture checked and turned into the shape the
// file stores and its header, the header written, and for a tiled file the room of its
// tile directory (zeros until ingr_finish writes it), so that a target that cannot be
// written fails at once.
#include <cmath>
#include <cstring>
#include <new>

#include "CallGuard.h"
#include "CallerAllocator.h"
#include "ErrorReport.h"
#include "GeoMatrix.h"
#include "WriterHandle.h"
#include "WriterOutput.h"
#include "core/codings/jpeg/JpegTileEncoder.h"
#include "core/format/IngrTileDirectory.h"
#include "core/format/LineHeader.h"
#include "ingr/ingr.h"

namespace qz::library {

namespace {

// Used where the picture's tile_size is 0.
constexpr std::uint32_t defaultTileSize = 256;
constexpr std::uint32_t largestTileSize = 1u << 16;
constexpr std::uint32_t largestDimension = 0x7FFFFFFF;  // what readers take for a size

constexpr std::uint32_t largestJpegQuality = 100;

// Codes 30 to 32; of these IsWritten lets through at most 30 and 31, and those only as tiles.
bool IsJpeg(std::uint32_t code) {
    return code >= 30 && code <= 32;
}

// JPEG grey and colour (30 and 31) are written as tiles only, as they are read, where the
// build has libjpeg; JPEG CMYK (32) is not known well enough to be written.
bool IsWritten(const DataTypeTraits* traits, bool asTiles) {
    // A type that is itself tiled cannot describe samples, so a tile_type naming one is refused
    // and tiles never nest.
    if (traits == nullptr || !traits->decoded || traits->tiled) return false;
    if (!IsJpeg(traits->code)) return true;
    return asTiles && IsJpegTileType(traits->code) && JpegTilesCoded();
}

// Why `code` is not written, where a reason is known.
const char* NotWrittenBecause(std::uint32_t code, const DataTypeTraits* traits, bool asTiles) {
    // The missing encoder is named before the missing tiles, because storing the picture in tiles
    // would not help such a build. Null means that no reason is known, and the message then ends
    // without one.
    if (IsJpeg(code)) {
        if (code == 32) return traits != nullptr ? traits->notReadBecause : nullptr;
        if (!JpegTilesCoded()) return "this build has no JPEG encoder";
        if (!asTiles) return "JPEG is stored only in tiles (data type 65)";
        return nullptr;
    }
    return traits != nullptr ? traits->notReadBecause : nullptr;
}

// Builds the refusal for a file's data type or for its tile type, as `what` says. A code above
// 0xFFFF is not looked up: cut to 16 bits, 65538 would find type 2 and the message would name the
// wrong type. It reads "data type 65538 is not written" instead.
ingr_status RefuseType(ingr_error* error, std::uint32_t code, const char* what, bool asTiles) {
    const DataTypeTraits* traits =
        code <= 0xFFFF ? FindDataType(static_cast<std::uint16_t>(code)) : nullptr;
    const char* because = NotWrittenBecause(code, traits, asTiles);
    const ingr_status status =
        Fail(error, INGR_UNSUPPORTED_TYPE, nullptr, "%s %u%s%s%s is not written%s%s", what, code,
             traits != nullptr ? " (" : "", traits != nullptr ? traits->name : "",
             traits != nullptr ? ")" : "", because != nullptr ? ": " : "",
             because != nullptr ? because : "");
    // The caller may pass no error record, so it is tested before the refused code is stored for
    // programs to read.
    if (error != nullptr) error->data_type = code;
    return status;
}

// The worst a line of run lengths can take: type 9 a run per pixel and one more, type 10 a
// pair per pixel, types 27 and 29 a count byte per 127 literal bytes.
std::uint64_t MostLineDataBytes(std::uint16_t code, std::uint32_t width, std::size_t lineBytes) {
    // Widened first: four bytes for each of up to 2^31 - 1 pixels do not fit in 32 bits.
    const std::uint64_t w = width;
    switch (code) {
        case 9:
            // Two bytes a run, and four more for every full 65535 pixels: 100 pixels give 202
            // bytes, 70000 give 140006.
            return 2 * (w + 1) + 4 * (w / 0xFFFF);
        case 10:
            return 4 * w;
        case 27:
            // Three planes, each with its own count bytes: 100 pixels take 3 * (100 + 1) = 303
            // bytes, 128 pixels 3 * (128 + 2) = 390.
            return 3 * (w + (w + 126) / 127);
        case 29:
            return w + (w + 126) / 127;
        default:
            return lineBytes;
    }
}

// A line header counts 16-bit words, so an odd byte count is rounded up: 303 bytes are 152 words.
bool LineFitsHeader(std::uint64_t dataBytes) {
    return (dataBytes + 1) / 2 <= mostLineDataWords;
}

// Turns the caller's picture into the writer's shape and the header's contents, refusing the first
// thing that does not hold. The types are settled first, since the checks of bands, line lengths
// and tiles depend on them. Nothing is written here, so a refusal costs no output; `shape` and
// `header` may be partly filled by then, and Create discards both.
ingr_status CheckedShape(const ingr_picture& picture, bool canSeek, WriterShape& shape,
                         HeaderContents& header, ingr_error* error) {
    // Tested before the casts to 16 bits below, which would turn 65538 into 2.
    if (picture.data_type > 0xFFFF)
        return RefuseType(error, picture.data_type, "data type", false);
    const DataTypeTraits* fileTraits = FindDataType(static_cast<std::uint16_t>(picture.data_type));
    shape.dataTypeCode = static_cast<std::uint16_t>(picture.data_type);
    shape.tiled = fileTraits != nullptr && fileTraits->tiled;
    shape.traits = fileTraits;
    // In a tiled file the data type says only that there are tiles. From here on shape.traits
    // describes the samples inside them, while dataTypeCode keeps the file's own code.
    if (shape.tiled) {
        if (picture.tile_type > 0xFFFF)
            return RefuseType(error, picture.tile_type, "tile type", true);
        shape.traits = FindDataType(static_cast<std::uint16_t>(picture.tile_type));
        if (!IsWritten(shape.traits, true))
            return RefuseType(error, picture.tile_type, "tile type", true);
    } else if (!IsWritten(fileTraits, false)) {
        return RefuseType(error, picture.data_type, "data type", false);
    }
    // Not null: IsWritten has refused an unknown type on both paths.
    const DataTypeTraits& traits = *shape.traits;
    if (picture.width == 0 || picture.width > largestDimension)
        return Fail(error, INGR_INVALID_ARGUMENT, "width", "the width must be 1 to 2^31 - 1");
    if (picture.height == 0 || picture.height > largestDimension)
        return Fail(error, INGR_INVALID_ARGUMENT, "height", "the height must be 1 to 2^31 - 1");
    // A band count of 0 leaves it to the type; any other value must agree with it.
    if (picture.bands != 0 && picture.bands != traits.bands)
        return Fail(error, INGR_INVALID_ARGUMENT, "bands", "data type %u holds %u band%s, not %u",
                    traits.code, traits.bands, traits.bands == 1 ? "" : "s", picture.bands);
    if (picture.orientation > 7)
        return Fail(error, INGR_INVALID_ARGUMENT, "orientation",
                    "the scan-line orientation must be 0 to 7");
    if (picture.line_headers > INGR_LINE_HEADERS_OFF)
        return Fail(error, INGR_INVALID_ARGUMENT, "line_headers", "line_headers is not a value");
    if (picture.colour_entries != 0 && picture.colour_table == nullptr)
        return Fail(error, INGR_INVALID_ARGUMENT, "colour_table",
                    "colour_table is null but colour_entries is not 0");
    // Written as a negation so that NaN is refused too. Below 32767.5 the rounded value is at most
    // 32767, which fits the header's 16-bit field with its sign changed.
    if (!(picture.dpi >= 0) || picture.dpi >= 32767.5)
        return Fail(error, INGR_INVALID_ARGUMENT, "dpi", "the resolution must be 0 to 32767 dpi");

    shape.width = picture.width;
    shape.height = picture.height;
    shape.bilevel = traits.bitsPerSample == 1;
    // The caller's rows and the stored lines differ for bilevel types: the caller's row is counted
    // in whole bytes per sample, the stored line in eight pixels per byte, rounded up. Ten pixels
    // make a line of 2 bytes.
    const std::size_t pixelBytes = std::size_t{traits.bands} * BytesPerSample(traits);
    shape.callerRowBytes = std::size_t{picture.width} * pixelBytes;
    shape.lineBytes = shape.bilevel ? (std::size_t{picture.width} + 7) / 8 : shape.callerRowBytes;

    if (shape.tiled) {
        if (picture.line_headers == INGR_LINE_HEADERS_ON)
            return Fail(error, INGR_INVALID_ARGUMENT, "line_headers",
                        "tiles are stored without line headers");
        // StartFile puts zeros where the directory belongs, and ingr_finish has to go back there.
        if (!canSeek)
            return Fail(error, INGR_INVALID_ARGUMENT, "seek",
                        "a tiled file needs a seek callback: its tile directory is written last");
        shape.tileSize = picture.tile_size == 0 ? defaultTileSize : picture.tile_size;
        if (shape.tileSize > largestTileSize)
            return Fail(error, INGR_INVALID_ARGUMENT, "tile_size",
                        "the tile size must be 1 to 65536");
        // The quality is looked at for JPEG tiles only; for other types a value in jpeg_quality is
        // ignored. The smaller JPEG limit on the tile size comes on top of the general one.
        if (IsJpegTileType(traits.code)) {
            if (shape.tileSize > largestJpegTileSize)
                return Fail(error, INGR_INVALID_ARGUMENT, "tile_size",
                            "JPEG tiles are at most %u pixels wide and high", largestJpegTileSize);
            if (picture.jpeg_quality > largestJpegQuality)
                return Fail(error, INGR_INVALID_ARGUMENT, "jpeg_quality",
                            "the JPEG quality must be 1 to 100 (0: %u)", defaultJpegQuality);
            shape.jpegQuality = picture.jpeg_quality == 0
                                    ? defaultJpegQuality
                                    : static_cast<std::uint16_t>(picture.jpeg_quality);
        }
        // Rounded up, so that a partial tile at the right or lower edge counts: 1000 pixels in
        // tiles of 256 give 1255 / 256 = 4.
        shape.tilesAcross = static_cast<std::uint32_t>(
            (std::uint64_t{shape.width} + shape.tileSize - 1) / shape.tileSize);
        shape.tilesDown = static_cast<std::uint32_t>(
            (std::uint64_t{shape.height} + shape.tileSize - 1) / shape.tileSize);
        // Tile offsets are 32-bit, counted from the directory's start.
        const std::uint64_t tiles = std::uint64_t{shape.tilesAcross} * shape.tilesDown;
        // The count is multiplied in 64 bits: the largest width and height with tiles of 256 give
        // 2^23 each way and 2^46 tiles. Passing this test also lets StartFile hold the directory's
        // size in a size_t of 32 bits.
        if (TileDirectoryBytes(tiles) > UINT32_MAX)
            return Fail(error, INGR_OVER_LIMIT, "tileSize",
                        "%llu tiles do not fit in a tile directory; take larger tiles",
                        static_cast<unsigned long long>(tiles));
    } else {
        // The types that get line headers when the caller leaves the choice open.
        const bool usual = shape.dataTypeCode == 9 || shape.dataTypeCode == 10;
        const std::uint64_t most =
            MostLineDataBytes(shape.dataTypeCode, shape.width, shape.lineBytes);
        if (picture.line_headers == INGR_LINE_HEADERS_ON) {
            if (shape.dataTypeCode == 24)
                return Fail(error, INGR_INVALID_ARGUMENT, "line_headers",
                            "Group 4 lines have no line headers");
            // Plain samples have a fixed line length, so one that is too long is known now. For
            // run lengths `most` is just the worst case and a real line may be far shorter, so an
            // explicit request is accepted.
            if (StoresPlainSamples(shape.dataTypeCode) && !LineFitsHeader(most))
                return Fail(error, INGR_OVER_LIMIT, "line_headers",
                            "lines of %zu bytes are too long for line headers", shape.lineBytes);
            shape.lineHeaders = true;
        } else if (picture.line_headers == INGR_LINE_HEADERS_USUAL) {
            // As real files have them, where every line the picture may hold fits one;
            // wider pictures are written without.
            shape.lineHeaders = usual && LineFitsHeader(most);
        }
    }

    // For a tiled file the header gets two types: the file's own code here and the traits of its
    // tiles in sampleTraits.
    header.dataTypeCode = shape.dataTypeCode;
    header.sampleTraits = &traits;
    header.width = shape.width;
    header.height = shape.height;
    // 0 means not chosen and becomes 4, as in ingr_default_picture. This must precede
    // MatrixFromGeotransform, which is given the final orientation.
    header.orientation = picture.orientation == 0 ? 4 : picture.orientation;
    header.lineHeaders = shape.lineHeaders;
    // A device_resolution other than 0 is stored as it is, sign included, and dpi is then ignored.
    // Otherwise 299.6 dpi is rounded and stored as -300.
    if (picture.device_resolution != 0) {
        header.deviceResolution = picture.device_resolution;
    } else if (picture.dpi > 0) {
        // A negative value is dots per inch to every reader of the format.
        header.deviceResolution = static_cast<std::int16_t>(-std::lround(picture.dpi));
    }
    // A ready matrix wins over a geotransform when both are given; with neither, the header keeps
    // the matrix it started with.
    if (picture.has_matrix != 0) {
        std::memcpy(header.matrix, picture.matrix, sizeof header.matrix);
    } else if (picture.has_geotransform != 0) {
        MatrixFromGeotransform(picture.geotransform, header.orientation, header.matrix);
    }
    header.minMaxSet = picture.has_min_max != 0;
    header.minimum = picture.minimum;
    header.maximum = picture.maximum;
    header.colourTable.resize(picture.colour_entries);
    // With no entries the loop does not run, so a null colour_table is never read.
    for (std::uint32_t i = 0; i < picture.colour_entries; ++i) {
        const ingr_rgb& entry = picture.colour_table[i];
        header.colourTable[i] = RgbEntry{entry.red, entry.green, entry.blue};
    }
    // Real JPEG-tiled files hold their quality; a reader takes 30 where it is missing.
    header.jpegPacket = shape.jpegQuality != 0;
    // Stays with jpegPacket: the packet is asked for exactly when CheckedShape chose a quality,
    // and that is never 0 for JPEG tiles.
    header.jpegQuality = shape.jpegQuality;
    // HeaderBytes gives 0 for contents that no header can hold. The test comes last because it
    // needs the complete header, colour table included.
    if (HeaderBytes(header) == 0)
        return Fail(error, INGR_INVALID_ARGUMENT, "colour_entries",
                    "a colour table of %u entries does not fit in a header",
                    picture.colour_entries);
    return INGR_OK;
}

// The header, and the directory's room, through the new writer's target.
ingr_status StartFile(ingr_writer& writer, const HeaderContents& header, ingr_error* error) {
    const WriterShape& shape = writer.shape;
    BuildHeader(header, writer.pending);
    // Taken before the directory's room is added: in a tiled file this is where the directory
    // starts, which is also what tile offsets are counted from; otherwise it is where the first
    // line starts.
    writer.dataOffset = writer.pending.size();
    if (shape.tiled) {
        const std::size_t tiles = std::size_t{shape.tilesAcross} * shape.tilesDown;
        // One record and one "given" mark for each tile of the whole picture, but below only one
        // buffer for each tile across, enough for a single row of tiles.
        writer.records.resize(tiles);
        writer.tileGiven.resize(tiles, 0);
        writer.pending.resize(
            writer.pending.size() + static_cast<std::size_t>(TileDirectoryBytes(tiles)), 0);
        writer.tileCodes.resize(shape.tilesAcross, writer.NoBytes());
    } else {
        writer.line.resize(shape.lineBytes);
        if (shape.dataTypeCode == 24) {
            // Group 4 needs an encoder that lasts for the whole file. It works in the writer's own
            // memory, so the caller's allocator serves it as well.
            writer.group4 = MakeCounted<G4Encoder>(writer.workingMemory.Allocator(), shape.width,
                                                   &writer.workingMemory);
            if (writer.group4 == nullptr) throw std::bad_alloc();
        }
    }
    // Sends the header and any directory room to the target now, so that a target which refuses
    // them fails the create call and not a later write.
    return FlushPending(writer, error);
}

// The common path of every ingr_create_ function. `*writer` is nulled before anything else can
// fail, so the caller never keeps a stale handle. The picture is checked before `makeTarget` runs,
// so a refused picture does not create or replace a file. Until the final release the new writer
// belongs to `made`, and any earlier return or exception destroys it.
template <class MakeTarget>
ingr_status Create(const ingr_picture* picture, const ingr_allocator* allocator,
                   ingr_writer** writer, ingr_error* error, bool canSeek,
                   const MakeTarget& makeTarget) {
    if (writer == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "writer is null");
    *writer = nullptr;
    if (picture == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "picture is null");
    if (const ingr_status checked = CheckCallerAllocator(allocator, error); checked != INGR_OK) {
        return checked;
    }
    // The work that can throw stays inside Guarded; a failed allocation then reaches the caller as
    // INGR_OUT_OF_MEMORY.
    return Guarded(error, [&] {
        const MemoryAllocator memory = CallerAllocator(allocator);
        // The first argument supplies the block for the writer itself, the second is handed to its
        // constructor.
        auto made = MakeCounted<ingr_writer>(memory, memory);
        if (made == nullptr) {
            return Fail(error, INGR_OUT_OF_MEMORY, nullptr, "memory could not be obtained");
        }
        // Declared after `made`, so it is destroyed first, while the working memory it draws on
        // still exists.
        HeaderContents header(&made->workingMemory);
        if (const ingr_status status = CheckedShape(*picture, canSeek, made->shape, header, error);
            status != INGR_OK)
            return status;
        if (const ingr_status status = makeTarget(*made); status != INGR_OK) return status;
        if (const ingr_status status = StartFile(*made, header, error); status != INGR_OK)
            return status;
        *writer = made.release();
        return Succeed(error);
    });
}

// Serves char and wchar_t paths alike. A file can be positioned, so `canSeek` is true and tiles
// are allowed.
template <class PathChar>
ingr_status CreateFile(const PathChar* path, const ingr_picture* picture,
                       const ingr_allocator* allocator, ingr_writer** writer, ingr_error* error) {
    if (path == nullptr) {
        // Create is not reached on this path, so the handle is nulled here, if there is one.
        if (writer != nullptr) *writer = nullptr;
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "path is null");
    }
    return Create(picture, allocator, writer, error, true, [&](ingr_writer& made) {
        auto file = MakeCounted<FileTarget>(made.workingMemory.Allocator(), &made.workingMemory);
        if (file == nullptr) throw std::bad_alloc();
        if (!file->Create(path)) {
            return Fail(error, INGR_CANNOT_WRITE, nullptr, "the file cannot be made: %s",
                        file->Error());
        }
        made.target = std::move(file);
        return INGR_OK;
    });
}

}  // namespace

}  // namespace qz::library

using namespace qz::library;

extern "C" {

// A null picture is ignored. Everything not set here is zero, including width and height, which
// the caller must fill in because CheckedShape refuses 0 for either.
void ingr_default_picture(ingr_picture* picture) {
    if (picture == nullptr) return;
    *picture = ingr_picture{};
    picture->data_type = 2;
    picture->orientation = 4;
}

ingr_status ingr_create_file(const char* path, const ingr_picture* picture, ingr_writer** writer,
                             ingr_error* error) {
    return CreateFile(path, picture, nullptr, writer, error);
}

ingr_status ingr_create_file_ex(const char* path, const ingr_picture* picture,
                                const ingr_allocator* allocator, ingr_writer** writer,
                                ingr_error* error) {
    return CreateFile(path, picture, allocator, writer, error);
}

#if defined(_WIN32)
ingr_status ingr_create_file_w(const wchar_t* path, const ingr_picture* picture,
                               ingr_writer** writer, ingr_error* error) {
    return CreateFile(path, picture, nullptr, writer, error);
}

ingr_status ingr_create_file_w_ex(const wchar_t* path, const ingr_picture* picture,
                                  const ingr_allocator* allocator, ingr_writer** writer,
                                  ingr_error* error) {
    return CreateFile(path, picture, allocator, writer, error);
}
#endif

// Only the write callback is required. Whether there is a seek callback is passed on as `canSeek`:
// without one, untiled pictures can still be written but tiled ones are refused.
ingr_status ingr_create_callbacks_ex(const ingr_write_callbacks* callbacks,
                                     const ingr_picture* picture, const ingr_allocator* allocator,
                                     ingr_writer** writer, ingr_error* error) {
    if (callbacks == nullptr || callbacks->write == nullptr) {
        if (writer != nullptr) *writer = nullptr;
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "the write callback is null");
    }
    return Create(
        picture, allocator, writer, error, callbacks->seek != nullptr, [&](ingr_writer& made) {
            made.target = MakeCounted<CallbackTarget>(made.workingMemory.Allocator(), *callbacks);
            if (made.target == nullptr) throw std::bad_alloc();
            return INGR_OK;
        });
}

// The null allocator selects the system's heap.
ingr_status ingr_create_callbacks(const ingr_write_callbacks* callbacks,
                                  const ingr_picture* picture, ingr_writer** writer,
                                  ingr_error* error) {
    return ingr_create_callbacks_ex(callbacks, picture, nullptr, writer, error);
}

}  // extern "C"
