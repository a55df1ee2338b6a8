// libjpeg reports errors through its error manager's error_exit, which must not return.
// Here it longjmps back to the setjmp of one of the small functions below (CreateSession,
// StartSession, WriteLines, FinishSession): plain frames that hold no object with a
// destructor, as do the frames the jump leaves (libjpeg's own, the destination's callbacks
// and the line feeder), so nothing is skipped that needs unwinding. The C++ side calls them
// and never sees a jump. For the settings used here only memory that cannot be had makes
// libjpeg fail.
//
// libjpeg writes the whole stream (SOI, the frame, the scan header, the scan's data, EOI)
// with its tables suppressed; the markers before the scan's data are cut off at the end.
#include "core/codings/jpeg/JpegTileEncoder.h"

#if defined(QZ_HAVE_JPEG)
#include <algorithm>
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

#if defined(QZ_HAVE_JPEG)

bool JpegTilesCoded() {
    return true;
}

namespace {

// The coded stream grows in working memory of the writer: libjpeg writes into the free part
// behind the bytes written so far, and a full room is doubled. The first room is the size
// of the tile before, or a guess at a tile's size.
struct TileDestination {
    jpeg_destination_mgr manager;
    WorkingMemoryBudget* budget;  // null: the system's heap
    std::size_t firstBytes;
    std::uint8_t* room;
    std::size_t roomBytes;
};

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct CompressSession {
    jpeg_compress_struct compress;
    ErrorTrap trap;
    TileDestination destination;
    bool created;
};

[[noreturn]] void TrapError(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(common->err)->jump, 1);
}

[[noreturn]] void FailForMemory(j_compress_ptr compress) {
    compress->err->msg_code = JERR_OUT_OF_MEMORY;
    TrapError(reinterpret_cast<j_common_ptr>(compress));
}

void IgnoreMessage(j_common_ptr, int) {}
void NoOutput(j_common_ptr) {}

TileDestination& DestinationOf(j_compress_ptr compress) {
    return *reinterpret_cast<TileDestination*>(compress->dest);
}

// Makes `bytes` behind the first `used` of the vector the room libjpeg writes into.
bool MakeRoom(TileDestination& destination, std::size_t used, std::size_t bytes) noexcept {
    if (bytes > SIZE_MAX - used) return false;
    auto* room = static_cast<std::uint8_t*>(AllocateWorkMemory(used + bytes, destination.budget));
    if (room == nullptr) return false;
    if (used != 0) std::memcpy(room, destination.room, used);
    FreeWorkMemory(destination.room);
    destination.room = room;
    destination.roomBytes = used + bytes;
    destination.manager.next_output_byte = room + used;
    destination.manager.free_in_buffer = bytes;
    return true;
}

void StartDestination(j_compress_ptr compress) {
    TileDestination& destination = DestinationOf(compress);
    if (!MakeRoom(destination, 0, destination.firstBytes)) FailForMemory(compress);
}

// Called when all the room is written.
boolean GrowDestination(j_compress_ptr compress) {
    TileDestination& destination = DestinationOf(compress);
    const std::size_t used = destination.roomBytes;
    if (!MakeRoom(destination, used, used)) FailForMemory(compress);
    return TRUE;
}

// The bytes written are the room less its free part, read once libjpeg has finished.
void EndDestination(j_compress_ptr) {}

void SetHuffmanTable(j_compress_ptr compress, int tableClass, int table) {
    JHUFF_TBL*& slot =
        tableClass == 0 ? compress->dc_huff_tbl_ptrs[table] : compress->ac_huff_tbl_ptrs[table];
    if (slot == nullptr) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(compress));
    const JpegHuffmanTable& typical = JpegTypicalHuffmanTable(tableClass, table);
    slot->bits[0] = 0;
    std::copy(std::begin(typical.counts), std::end(typical.counts), slot->bits + 1);
    std::copy_n(typical.values, typical.valueCount, slot->huffval);
    slot->sent_table = FALSE;
}

// The frame and tables of JPEG tiles (see JpegTables.h). May longjmp.
void Configure(j_compress_ptr compress, const JpegTileInput& input) {
    compress->image_width = input.tileSize;
    compress->image_height = input.tileSize;
    compress->input_components = input.colour ? 3 : 1;
    compress->in_color_space = input.colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(compress);  // YCbCr for RGB, components 1, 2 and 3, no restarts
    compress->write_JFIF_header = FALSE;
    compress->write_Adobe_marker = FALSE;
    compress->optimize_coding = FALSE;
    compress->dct_method = JDCT_ISLOW;
    const int tables = input.colour ? 2 : 1;
    for (int t = 0; t < tables; ++t) {
        std::uint16_t values[64];
        JpegQuantisationTable(t, input.quality, values);
        unsigned int basic[64];
        std::copy(std::begin(values), std::end(values), basic);
        // Scaled by 100 %: the entries as they are.
        jpeg_add_quant_table(compress, t, basic, 100, TRUE);
        SetHuffmanTable(compress, 0, t);
        SetHuffmanTable(compress, 1, t);
    }
    for (int c = 0; c < compress->num_components; ++c) {
        jpeg_component_info& component = compress->comp_info[c];
        component.h_samp_factor = input.colour && c == 0 ? 2 : 1;
        component.v_samp_factor = 1;
        component.quant_tbl_no = c == 0 ? 0 : 1;
        component.dc_tbl_no = c == 0 ? 0 : 1;
        component.ac_tbl_no = c == 0 ? 0 : 1;
    }
    // No DQT or DHT in the stream: only the scan's data is kept.
    jpeg_suppress_tables(compress, TRUE);
    jpeg_start_compress(compress, FALSE);
}

// Feeds the tile's lines, each filled out to the tile's width by repeating its last pixel,
// and the last line repeated below the picture. May longjmp.
void FeedLines(j_compress_ptr compress, const JpegTileInput& input, std::uint8_t* filled) {
    const std::size_t pixelBytes = input.colour ? 3 : 1;
    const std::size_t insideBytes = std::size_t{input.width} * pixelBytes;
    const std::size_t tileBytes = std::size_t{input.tileSize} * pixelBytes;
    for (std::uint32_t y = 0; y < input.tileSize; ++y) {
        const std::uint8_t* source = input.lines + std::min(y, input.height - 1) * input.stride;
        JSAMPROW row;
        if (input.width == input.tileSize) {
            row = const_cast<std::uint8_t*>(source);  // libjpeg only reads the rows it is given
        } else {
            std::memcpy(filled, source, insideBytes);
            for (std::size_t at = insideBytes; at < tileBytes; at += pixelBytes)
                std::memcpy(filled + at, source + insideBytes - pixelBytes, pixelBytes);
            row = filled;
        }
        jpeg_write_scanlines(compress, &row, 1);
    }
}

// The plain frames around libjpeg's calls (see the top of the file).
bool CreateSession(CompressSession* session) {
    session->compress.err = jpeg_std_error(&session->trap.manager);
    session->trap.manager.error_exit = TrapError;
    session->trap.manager.emit_message = IgnoreMessage;
    session->trap.manager.output_message = NoOutput;
    if (setjmp(session->trap.jump) != 0) return false;
    jpeg_create_compress(&session->compress);
    session->created = true;
    session->compress.dest = &session->destination.manager;
    return true;
}

bool StartSession(CompressSession* session, const JpegTileInput* input) {
    if (setjmp(session->trap.jump) != 0) return false;
    Configure(&session->compress, *input);
    return true;
}

bool WriteLines(CompressSession* session, const JpegTileInput* input, std::uint8_t* filled) {
    if (setjmp(session->trap.jump) != 0) return false;
    FeedLines(&session->compress, *input, filled);
    return true;
}

bool FinishSession(CompressSession* session) {
    if (setjmp(session->trap.jump) != 0) return false;
    jpeg_finish_compress(&session->compress);
    return true;
}

// libjpeg's state, released whatever happened.
class Compressor {
public:
    Compressor(WorkingMemoryBudget* budget, std::size_t firstBytes) {
        session_.destination = TileDestination{
            jpeg_destination_mgr{nullptr, 0, StartDestination, GrowDestination, EndDestination},
            budget, firstBytes, nullptr, 0};
    }
    ~Compressor() {
        if (session_.created) jpeg_destroy_compress(&session_.compress);
        FreeWorkMemory(session_.destination.room);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Encode(const JpegTileInput& input, std::uint8_t* filled) {
        return CreateSession(&session_) && StartSession(&session_, &input) &&
               WriteLines(&session_, &input, filled) && FinishSession(&session_);
    }

    // The coded stream, after a successful Encode.
    const std::uint8_t* Stream() const { return session_.destination.room; }
    std::size_t StreamBytes() const {
        return session_.destination.roomBytes - session_.destination.manager.free_in_buffer;
    }

private:
    CompressSession session_{};
};

// Where the scan's data begins: behind SOI and the marker segments up to SOS. 0 when the
// stream holds no scan header.
std::size_t ScanDataStart(const std::uint8_t* stream, std::size_t size) {
    std::size_t at = 2;
    while (at + 4 <= size && stream[at] == 0xFF) {
        const std::size_t next = at + 2 + (std::size_t{stream[at + 2]} << 8 | stream[at + 3]);
        if (stream[at + 1] == 0xDA) return next <= size ? next : 0;
        at = next;
    }
    return 0;
}

}  // namespace

bool EncodeJpegTile(const JpegTileInput& input, WorkBytes& out, WorkBytes& scratch) {
    const std::size_t pixelBytes = input.colour ? 3 : 1;
    if (input.width < input.tileSize) scratch.resize(std::size_t{input.tileSize} * pixelBytes);
    // A tile of detail codes to about a byte a pixel at these tables; most take far less.
    // The size of the tile before (what `out` holds) is the first guess at the next.
    constexpr std::size_t mostFirstBytes = std::size_t{1} << 20;
    const std::size_t guess = std::min(
        mostFirstBytes, std::size_t{input.tileSize} * input.tileSize * pixelBytes / 4 + 1024);
    Compressor compressor(input.budget, std::max(out.size(), guess));
    const bool coded = compressor.Encode(input, scratch.data());
    const std::size_t size = coded ? compressor.StreamBytes() : 0;
    const std::size_t start = coded ? ScanDataStart(compressor.Stream(), size) : 0;
    if (start == 0) {
        out.clear();
        return false;
    }
    out.assign(compressor.Stream() + start, compressor.Stream() + size);
    return true;
}

#else

bool JpegTilesCoded() {
    return false;
}

bool EncodeJpegTile(const JpegTileInput&, WorkBytes& out, WorkBytes&) {
    out.clear();
    return false;
}

#endif

}  // namespace qz
