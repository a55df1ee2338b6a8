// A Group 4 decoder for tests: its coded bytes come from memory (or from an endless
// generator), it records every fill and every delivered line, and it opens the decoder's
// inner state to the tests.
#ifndef QZ_TESTS_G4_TEST_DECODER_H
#define QZ_TESTS_G4_TEST_DECODER_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "IngrFileBuilder.h"
#include "G4StepwiseDecoder.h"

namespace qztest {

class G4TestDecoder final : public G4StepwiseDecoder {
public:
    explicit G4TestDecoder(Bytes data) : data_(std::move(data)) {}
    // Fills deliver at most fillSizes[0], fillSizes[1], ... bytes in turn, cycling; 0 is an
    // empty fill in the middle of the data.
    G4TestDecoder(Bytes data, std::vector<int> fillSizes)
        : data_(std::move(data)), fillSizes_(std::move(fillSizes)) {}
    // Every fill delivers all the bytes asked for, from `next`.
    explicit G4TestDecoder(std::function<std::uint8_t()> next) : endless_(std::move(next)) {}
    G4TestDecoder(const G4TestDecoder&) = delete;
    G4TestDecoder& operator=(const G4TestDecoder&) = delete;

    struct Line {
        Bytes row;
        std::vector<std::int32_t> elements;   // the line's changing elements
        std::vector<std::int32_t> reference;  // the reference array, entry 0 to its last terminator
    };
    std::vector<Line> lines;
    std::vector<int> fills;  // bytes each fill delivered
    std::size_t bytesDelivered = 0;

    // Starts the bit source alone, as Decode does, for lines of `lineWidth` pixels.
    void StartBitSource(std::int32_t lineWidth = 1 << 20, std::int32_t order = 2) {
        fillOrder = order;
        bytePos = 0;
        lists.width = lineWidth;
        PrimeInput();
    }

    // Sets up one line of `lineWidth` pixels against a reference line with the given
    // changing elements (terminators are added), painting into an internal row.
    void StartLine(std::int32_t lineWidth, const std::vector<std::int32_t>& referenceElements) {
        width = rowWidth = lineWidth;
        lists.width = lineWidth;
        if (!lists.Allocate()) throw std::bad_alloc();
        std::int32_t index = 1;
        for (std::int32_t e : referenceElements) lists.reference[index++] = e;
        for (int t = 0; t < 3; ++t) lists.reference[index++] = lineWidth;
        lists.referenceLast = index - 1;
        row_.assign(static_cast<std::size_t>(lineWidth + 7) / 8, 0);
        paintRow = row_.data();
        paintBit = paintByte = 0;
        bIndex = 1;
        colour = 0;
        a0 = 0;
    }
    const Bytes& PaintedRow() const { return row_; }
    std::vector<std::int32_t> CodingElements() const {
        return std::vector<std::int32_t>(lists.coding + 1, lists.coding + 1 + lists.count);
    }

    std::int32_t BIndex() const { return bIndex; }
    std::int32_t A0() const { return a0; }
    std::int32_t Colour() const { return colour; }
    // Bits taken from the present fill: the bytes moved into the bit buffer less the bits
    // it still holds. Right from the first bit of the data while the first fill lasts.
    int BitsTakenFromFill() const { return static_cast<int>(bytePos) * 8 - bitsBuffered; }

protected:
    int ReadData(std::uint8_t* destination, int count) override {
        int got = 0;
        if (endless_) {
            for (; got < count; ++got) destination[got] = endless_();
        } else {
            const std::size_t left = data_.size() - position_;
            std::size_t most = static_cast<std::size_t>(count);
            if (!fillSizes_.empty())
                most = std::min(
                    most, static_cast<std::size_t>(fillSizes_[fills.size() % fillSizes_.size()]));
            got = static_cast<int>(std::min(left, most));
            if (got > 0)
                std::memcpy(destination, data_.data() + position_, static_cast<std::size_t>(got));
            position_ += static_cast<std::size_t>(got);
        }
        fills.push_back(got);
        bytesDelivered += static_cast<std::size_t>(got);
        return got;
    }
    bool PutLine(const std::uint8_t* row, std::int32_t pixels) override {
        Line line;
        line.row.assign(row, row + (pixels + 7) / 8);
        line.elements = CodingElements();
        line.reference.assign(lists.reference, lists.reference + lists.referenceLast + 1);
        lines.push_back(std::move(line));
        return true;
    }
    bool PutChangingElements(const std::int32_t*, std::int32_t) override { return true; }

private:
    Bytes data_;
    std::size_t position_ = 0;
    std::vector<int> fillSizes_;
    std::function<std::uint8_t()> endless_;
    Bytes row_;
};

}  // namespace qztest

#endif
