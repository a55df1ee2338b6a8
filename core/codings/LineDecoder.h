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
#include <memory>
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

struct LineShape {
    std::uint16_t dataTypeCode = 0;  // 2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29, 30, 31
    std::uint32_t width = 0;         // samples per line (coded width of a tile)
    std::uint32_t lines = 0;         // lines to deliver at most
    bool lineHeaders = false;        // every line starts with a line header
    // JPEG tiles (30, 31), which are coded at the full tile size whatever part of them the
    // picture shows: that size (`width` and `lines` are the part delivered), and the quality.
    std::uint32_t codedSize = 0;
    std::uint16_t jpegQuality = 0;
};

// The sample value a line that does not come whole shows: a bilevel value (0 or 1) or an 8-
// or 16-bit sample (colour: each band). None: the type's white (see DecodeLine). Samples
// wider than 16 bits always fill with 0.
using LineFill = std::optional<std::uint16_t>;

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
    // False when the decoder's working memory could not be obtained (then no line is
    // delivered and the read fails as out of memory).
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

// A decoder for `shape` reading from `file`, which stands at the first coded byte and
// outlives the decoder; its working memory is charged to `budget` (may be null); lines
// that do not come whole show `fill`. Null for a data type no decoder reads.
std::unique_ptr<LineDecoder> MakeLineDecoder(const LineShape& shape, ByteStream& file,
                                             WorkingMemoryBudget* budget, LineFill fill = {});

}  // namespace qz

#endif
