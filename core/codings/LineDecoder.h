// Stored lines one after another, from any data type: what the reader library pulls rows
// through, for an untiled image and for each tile of a tiled one. A decoder reads from a
// byte stream standing at its first coded byte and writes each line into memory that the
// caller owns; it never knows who asked for the line.
//
// Line layout: `width` samples, bands interleaved (red, green, blue), samples of more than
// one byte in the machine's byte order. Bilevel lines are packed: 8 pixels per byte, the
// first pixel in the most significant bit, 1 for sample value 1 (a Group 4 black pixel, a
// type 9 "on" run), the last byte's unused bits 0.
#ifndef QZ_INGR_LINE_DECODER_H
#define QZ_INGR_LINE_DECODER_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

enum class DamageKind : std::uint8_t {
    none,
    endOfData,      // the data ends before the image (or tile) does
    corruptGroup4,  // a Group 4 code that cannot be right
    corruptRuns,    // run lengths that do not add up to the line
    badLineHeader,  // a line header missing or lying
    unknownCode,    // a code whose meaning is not known (a count byte 0)
    badTile,        // a tile entry that points outside the file
    corruptJpeg,    // JPEG data that libjpeg cannot decode, or decodes only with a warning
};

struct Damage {
    DamageKind kind = DamageKind::none;
    std::uint32_t line = 0;  // the line (of the image or the tile) where it showed
};

// Bilevel lines stored one byte per pixel instead of packed: the byte of value 0 and of 1.
struct BilevelBytes {
    std::uint8_t off = 0;
    std::uint8_t on = 1;
};

struct LineShape {
    std::uint16_t dataTypeCode = 0;  // 2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29, 30, 31
    std::uint32_t width = 0;         // samples per line (coded width of a tile)
    std::uint32_t lines = 0;         // lines to deliver at most
    bool lineHeaders = false;        // every line starts with a line header
    // JPEG tiles (30, 31), which are coded at the full tile size whatever part of them the
    // picture shows: that size (`width` and `lines` are the part delivered), and the quality.
    std::uint32_t codedSize = 0;
    std::uint16_t jpegQuality = 0;
    // Layouts other than the one above, for a face that stores lines as they come: bilevel
    // run lines (type 9) one byte per pixel; colour byte-run lines (type 27) blue, green, red.
    // A coding that cannot lay its lines out so gets no decoder.
    std::optional<BilevelBytes> bilevelBytes = std::nullopt;
    bool blueFirst = false;
};

// The sample value a line that does not come whole shows: a bilevel value (0 or 1) or an 8-
// or 16-bit sample (colour: each band). None: the type's white (see DecodeLine). Samples
// wider than 16 bits always fill with 0.
using LineFill = std::optional<std::uint16_t>;

// How a decoder reads. The defaults are the reader library's: data that breaks the coding's
// rules is damage, and the first line that is not whole shows the fill from its start.
struct LineOptions {
    LineFill fill;
    // Reads as far as the data goes: a line the data ends in keeps what was decoded of it,
    // the rest of it shows the fill (and every later line shows the fill). The filter
    // module reads so, and takes what a strict reading calls damage as it comes:
    //   - raw samples: the line keeps its whole samples that the data holds;
    //   - bilevel runs with line headers: a line is a record of three words, of which only
    //     the second (W) is read, and W - 1 runs (none when W < 2); the first run is on.
    //     In a sound file the first run is the line header's fourth word, 0. Runs that
    //     reach past the width are cut at it; the runs need not add up to the width; a
    //     run the data holds only the first byte of is that byte;
    //   - byte runs: a count byte 0 takes the byte behind it and yields nothing; a packet
    //     that yields past its plane-line is read whole and its surplus dropped; the planes
    //     of a colour line that the data does not reach show the fill.
    // Line headers of raw samples and byte runs are checked as in the strict reading.
    bool lenient = false;
    // Every line handed to DecodeLine already shows value 0 (off) in each pixel, so that
    // bilevel runs write only the on runs.
    bool linesArriveOff = false;
    // Group 4: the changing-element lists grow as coded elements arrive instead of being
    // obtained for the whole width at the start; a later line may then find no memory
    // (Ready turns false).
    bool memoryFollowsData = false;
    // Byte runs of colour (type 27): three buffers of `width` bytes that the caller owns,
    // for the red, green and blue plane-lines, and bytes for the read-ahead window (at least
    // LineWindow::leastSuppliedBytes), so that the decoder obtains no working memory. Null:
    // the decoder obtains its own.
    std::uint8_t* colourPlanes[3] = {nullptr, nullptr, nullptr};
    std::uint8_t* windowBytes = nullptr;
    std::size_t windowSize = 0;
};

class LineDecoder {
public:
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;
    virtual ~LineDecoder() = default;

    // Decodes the next stored line into `line` (LineBytes(shape) bytes). True when it came
    // whole from the file's bytes. False when it did not: the line then shows the decoder's
    // fill, by default white (bilevel 0, 8-bit and colour samples 255, wider samples 0),
    // DamageFound() says why, and every later line is filled and false too. Never called
    // for more than `shape.lines` lines.
    virtual bool DecodeLine(std::uint8_t* line) = 0;
    // The first damage found; kind none while every line came whole.
    const Damage& DamageFound() const { return damage_; }
    // False when the decoder's working memory could not be obtained: at the start (then no
    // line is delivered), or, where the memory follows the data, at a later line (that line
    // and every later one show the fill). Either way the read fails as out of memory.
    virtual bool Ready() const { return true; }
    // What lines that do not come whole show from now on.
    void SetFill(LineFill fill) { fill_ = fill; }

protected:
    LineDecoder() = default;
    void NoteDamage(DamageKind kind, std::uint32_t line) {
        if (damage_.kind == DamageKind::none) damage_ = Damage{kind, line};
    }

    const LineFill& Fill() const { return fill_; }

private:
    Damage damage_;
    LineFill fill_;
};

// Bytes of one decoded line of `shape`; 0 when it does not fit in size_t.
std::size_t LineBytes(const LineShape& shape);

// Writes `bytes` bytes of lines of `shape` (whole samples; bilevel: whole lines) showing
// `fill` into `line`; a bilevel line's unused bits stay 0.
void FillLine(std::uint8_t* line, std::size_t bytes, const LineShape& shape, const LineFill& fill);

}  // namespace qz

#endif
