// Type 9 line records drawn into a white 8-bit bitmap: one memory fill per black run, white
// runs only move the position on.
//
// At the end of the file a word keeps 0 in the bytes the file cannot supply (a lone last
// byte is its low byte). So once the data has ended every further run reads 0 and every
// further record reads n = 0: nothing more can be drawn, and the decoder stops there
// instead of reading up to 65535 empty words per remaining line.
#include "Type9Runs.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

class WordReader {
public:
    explicit WordReader(ByteStream& file) : file_(file) {}

    // The next little-endian word, its missing bytes 0.
    std::uint32_t Next() {
        const int low = file_.ReadByte();
        if (low == ByteStream::endOfStream) {
            ended_ = true;
            return 0;
        }
        const int high = file_.ReadByte();
        if (high == ByteStream::endOfStream) {
            ended_ = true;
            return static_cast<std::uint32_t>(low);
        }
        return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 8);
    }
    // The data has ended: every later word reads 0.
    bool Ended() const { return ended_; }

private:
    ByteStream& file_;
    bool ended_ = false;
};

}  // namespace

void ReadType9Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride) {
    // Without pixels there is nothing the records could change.
    if (width == 0 || lines == 0) return;
    WordReader words(file);
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        words.Next();  // not used
        const std::uint32_t n = words.Next();
        words.Next();  // not used
        if (words.Ended()) return;
        if (n < 2) continue;

        // x never passes width: a run that reaches past the row's end is cut there, and the
        // runs behind it are still read (the next record follows them) but draw nothing.
        std::uint32_t x = 0;
        bool black = true;
        for (std::uint32_t run = 1; run < n; ++run) {
            const std::uint32_t length = std::min(words.Next(), width - x);
            if (black && length != 0) std::memset(row + x, 0, length);
            x += length;
            black = !black;
            if (words.Ended()) return;
        }
    }
}

}  // namespace qz
