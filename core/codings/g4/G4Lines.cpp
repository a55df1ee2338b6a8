// Group 4 lines carry no line headers (they are not byte-aligned), so the flag is not
// looked at. The end-of-block pattern before the last line, and a line that needs bits the
// data does not hold, are the end of the data; codes that break the rules are corrupt.
// Where the memory follows the data, a line whose elements find no memory is not delivered
// and the decoder is no longer ready.
#include "core/codings/g4/G4Lines.h"

#include "core/codings/g4/CCITTG4Dec.h"
#include "core/codings/LineDecoderBase.h"

namespace qz {

namespace {

class G4LineSource final : public CCITTG4Dec {
public:
    explicit G4LineSource(ByteStream& file) : file_(file) {}
    ~G4LineSource() { StopLines(); }
    G4LineSource(const G4LineSource&) = delete;
    G4LineSource& operator=(const G4LineSource&) = delete;

protected:
    int ReadData(std::uint8_t* destination, int count) override {
        return static_cast<int>(file_.Read(destination, static_cast<std::size_t>(count)));
    }
    // Lines are pulled with NextLine: nothing is pushed.
    bool PutLine(const std::uint8_t*, std::int32_t) override { return false; }
    bool PutChangingElements(const std::int32_t*, std::int32_t) override { return false; }

private:
    ByteStream& file_;
};

class G4Lines final : public StoppingLineDecoder {
public:
    G4Lines(const LineShape& shape, std::size_t lineBytes, ByteStream& file,
            WorkingMemoryBudget* budget, bool memoryFollowsData)
        : StoppingLineDecoder(shape, lineBytes), source_(file) {
        source_.UseWorkingMemoryBudget(budget);
        ready_ = shape.width <= static_cast<std::uint32_t>(CCITTG4Dec::maxLineWidth) &&
                 source_.StartLines(static_cast<std::int32_t>(shape.width), !memoryFollowsData);
    }
    bool Ready() const override { return ready_; }

private:
    bool DecodeWholeLine(std::uint8_t* line) override {
        switch (source_.NextLine(line)) {
            case CCITTG4Dec::lineComplete:
                return true;
            case CCITTG4Dec::linePastEnd:
            case CCITTG4Dec::lineEndOfBlock:
                return Stop(DamageKind::endOfData);
            case CCITTG4Dec::lineOutOfMemory:
                ready_ = false;
                return Stop(DamageKind::none);
            default:
                return Stop(DamageKind::corruptGroup4);
        }
    }

    G4LineSource source_;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<LineDecoder> MakeG4LineDecoder(const LineShape& shape, std::size_t lineBytes,
                                               ByteStream& file, WorkingMemoryBudget* budget,
                                               const LineOptions& options) {
    return std::make_unique<G4Lines>(shape, lineBytes, file, budget, options.memoryFollowsData);
}

}  // namespace qz
