// Stored lines of an untiled image through one line decoder that lives between reads. A
// read that goes on where the last ended continues the decoder; one further back starts a
// new decoder. Uncompressed data has its lines at known offsets, so there the decoder
// starts at the line asked for, forward or back; coded data starts again at its first line.
#ifndef INGR_LIBRARY_UNTILED_LINES_H
#define INGR_LIBRARY_UNTILED_LINES_H

#include <cstdint>
#include <memory>

#include "StoredLines.h"
#include "core/codings/LineDecoder.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz::library {

class UntiledLines final : public StoredLines {
public:
    // `file`, `info` and `budget` outlive this object.
    UntiledLines(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget& budget);
    ReadStatus ReadLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage) override;

private:
    ReadStatus StartAt(std::uint32_t row);

    ByteStream& file_;
    const RasterInfo& info_;
    WorkingMemoryBudget& budget_;
    LineShape shape_;
    bool linesAtKnownOffsets_;
    std::unique_ptr<LineDecoder> decoder_;
    std::uint32_t decoderFirstLine_ = 0;
    std::uint32_t nextLine_ = 0;        // the line the decoder delivers next
    bool damageNoted_ = false;          // the decoder's damage is in the log
    WorkBuffer<std::uint8_t> skipped_;  // lines passed over on the way to the one asked for
};

}  // namespace qz::library

#endif
