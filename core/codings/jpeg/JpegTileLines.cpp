// libjpeg reports errors through its error manager's error_exit, which must not return.
// Here it longjmps back to the setjmp of one of the small functions below (CreateSession,
// StartSession, ReadScanline): plain frames that hold no object with a destructor, so the
// jump leaves only libjpeg's C frames and theirs. The C++ decoder object calls them and
// never sees a jump. Warnings (emit_message at level -1) are counted and end the tile.
#include "core/codings/jpeg/JpegTileLines.h"

#include <cstddef>

#include "core/codings/LineDecoderBase.h"

#if defined(QZ_HAVE_JPEG)
#include <csetjmp>
#include <cstring>

// jpeglib.h needs FILE and size_t first, and jerror.h needs jpeglib.h.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/codings/jpeg/JpegTables.h"
#include "core/platform/Memory.h"
#endif

namespace qz {

std::uint64_t JpegTileWorkingMemory(std::uint32_t tileSize, std::uint32_t components) {
    // libjpeg-turbo's baseline decode takes about 20 KiB (its pools, the Huffman lookup
    // tables, the colour tables) and some 6 to 8 bytes per pixel of the tile's width and
    // component (a band of eight lines of blocks, the upsampler's rows): 24 KiB and 27 KiB
    // for 256-pixel grey and colour tiles, 93 KiB for 4000-pixel colour ones. Twice that.
    return 48 * 1024 + std::uint64_t{16} * tileSize * components;
}

#if defined(QZ_HAVE_JPEG)

namespace {

constexpr std::size_t inputChunkBytes = 4096;

// libjpeg's view of the tile: first the markers of the tile's header, then its bytes a
// chunk at a time. The libjpeg manager comes first, so libjpeg's pointer is the source's.
struct TileSource {
    jpeg_source_mgr manager;
    const std::uint8_t* header;
    std::size_t headerBytes;
    ByteStream* data;
    std::uint8_t* chunk;
    bool ended;  // the tile's bytes ran out while libjpeg wanted more
};

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    unsigned warnings;
};

struct JpegSession {
    jpeg_decompress_struct decompress;
    ErrorTrap trap;
    TileSource source;
    bool created;
};

TileSource& SourceOf(j_decompress_ptr decompress) {
    return *reinterpret_cast<TileSource*>(decompress->src);
}

void StartSource(j_decompress_ptr decompress) {
    TileSource& source = SourceOf(decompress);
    source.manager.next_input_byte = source.header;
    source.manager.bytes_in_buffer = source.headerBytes;
}

boolean FillSource(j_decompress_ptr decompress) {
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    TileSource& source = SourceOf(decompress);
    const std::size_t got = source.ended ? 0 : source.data->Read(source.chunk, inputChunkBytes);
    if (got == 0) {
        // As libjpeg's own sources do at the end of a file: an end of image, and a warning,
        // which marks the tile damaged from the lines that wanted the missing bytes.
        source.ended = true;
        decompress->err->msg_code = JWRN_JPEG_EOF;
        decompress->err->emit_message(reinterpret_cast<j_common_ptr>(decompress), -1);
        source.manager.next_input_byte = endOfImage;
        source.manager.bytes_in_buffer = sizeof endOfImage;
        return TRUE;
    }
    source.manager.next_input_byte = source.chunk;
    source.manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipSource(j_decompress_ptr decompress, long count) {
    if (count <= 0) return;
    TileSource& source = SourceOf(decompress);
    auto left = static_cast<std::size_t>(count);
    while (left > source.manager.bytes_in_buffer) {
        left -= source.manager.bytes_in_buffer;
        source.manager.bytes_in_buffer = 0;
        FillSource(decompress);
        if (source.ended) return;  // the end of image put there is read next
    }
    source.manager.next_input_byte += left;
    source.manager.bytes_in_buffer -= left;
}

void EndSource(j_decompress_ptr) {}

[[noreturn]] void TrapError(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(common->err)->jump, 1);
}

void TrapMessage(j_common_ptr common, int level) {
    if (level < 0) ++reinterpret_cast<ErrorTrap*>(common->err)->warnings;
}

void NoOutput(j_common_ptr) {}

// The plain frames around libjpeg's calls (see the top of the file).
bool CreateSession(JpegSession* session) {
    session->decompress.err = jpeg_std_error(&session->trap.manager);
    session->trap.manager.error_exit = TrapError;
    session->trap.manager.emit_message = TrapMessage;
    session->trap.manager.output_message = NoOutput;
    session->trap.warnings = 0;
    if (setjmp(session->trap.jump) != 0) return false;
    jpeg_create_decompress(&session->decompress);
    session->created = true;
    session->decompress.src = &session->source.manager;
    return true;
}

bool StartSession(JpegSession* session, bool colour) {
    if (setjmp(session->trap.jump) != 0) return false;
    j_decompress_ptr decompress = &session->decompress;
    jpeg_read_header(decompress, TRUE);
    // The frame carries no JFIF marker: say what the components are. libjpeg's default
    // decoding otherwise: integer inverse DCT, fancy upsampling.
    decompress->jpeg_color_space = colour ? JCS_YCbCr : JCS_GRAYSCALE;
    decompress->out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    decompress->dct_method = JDCT_ISLOW;
    decompress->do_fancy_upsampling = TRUE;
    jpeg_start_decompress(decompress);
    return true;
}

bool ReadScanline(JpegSession* session, JSAMPROW line) {
    if (setjmp(session->trap.jump) != 0) return false;
    return jpeg_read_scanlines(&session->decompress, &line, 1) == 1;
}

class JpegTileLines final : public StoppingLineDecoder {
public:
    JpegTileLines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
                  WorkingMemoryBudget* budget)
        : StoppingLineDecoder(shape, lineBytes),
          budget_(budget),
          colour_(shape.dataTypeCode == 31) {
        const std::uint32_t components = colour_ ? 3 : 1;
        const auto charge =
            static_cast<std::size_t>(JpegTileWorkingMemory(shape.codedSize, components));
        if (budget_ != nullptr && !budget_->Charge(charge)) return;
        charged_ = charge;
        if (!chunk_.Allocate(inputChunkBytes, budget)) return;
        // A tile the picture clips is decoded a whole line at a time beside its place.
        if (shape.width < shape.codedSize &&
            !wideLine_.Allocate(std::size_t{shape.codedSize} * components, budget)) {
            return;
        }
        ready_ = true;
        // A frame holds sizes below 2^16; beyond that the tile cannot be JPEG and is damaged
        // whole (as it is when libjpeg refuses a size past its own largest, 65500).
        if (shape.codedSize > 0xFFFF) return;
        session_.source =
            TileSource{jpeg_source_mgr{nullptr, 0, StartSource, FillSource, SkipSource,
                                       jpeg_resync_to_restart, EndSource},
                       header_,
                       WriteJpegTileHeader(colour_, shape.codedSize, shape.jpegQuality, header_),
                       &file,
                       chunk_.Get(),
                       false};
        started_ = CreateSession(&session_) && StartSession(&session_, colour_);
    }

    ~JpegTileLines() override {
        End();
        if (budget_ != nullptr) budget_->Refund(charged_);
    }

    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        if (!started_) return Stop(FoundDamage());
        std::uint8_t* target = wideLine_.Get() != nullptr ? wideLine_.Get() : line;
        if (!ReadScanline(&session_, target) || session_.trap.warnings != 0) {
            End();
            return Stop(FoundDamage());
        }
        if (target != line) std::memcpy(line, target, LineByteCount());
        return true;
    }

    DamageKind FoundDamage() const {
        return session_.source.ended ? DamageKind::endOfData : DamageKind::corruptJpeg;
    }

    void End() {
        if (session_.created) jpeg_destroy_decompress(&session_.decompress);
        session_.created = false;
        started_ = false;
    }

    WorkingMemoryBudget* budget_;
    bool colour_;
    bool ready_ = false;
    bool started_ = false;
    std::size_t charged_ = 0;
    WorkBuffer<std::uint8_t> chunk_;
    WorkBuffer<std::uint8_t> wideLine_;
    std::uint8_t header_[jpegTileHeaderCapacity] = {};
    JpegSession session_{};
};

}  // namespace

std::unique_ptr<LineDecoder> MakeJpegTileLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                     ByteStream& file,
                                                     WorkingMemoryBudget* budget) {
    if (shape.codedSize == 0 || shape.codedSize < shape.width || shape.codedSize < shape.lines) {
        return nullptr;
    }
    return std::make_unique<JpegTileLines>(shape, lineBytes, file, budget);
}

#else

std::unique_ptr<LineDecoder> MakeJpegTileLineDecoder(const LineShape&, std::size_t, ByteStream&,
                                                     WorkingMemoryBudget*) {
    return nullptr;
}

#endif

}  // namespace qz
