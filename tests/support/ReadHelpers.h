// Reading files with the module's exports from tests: temporary files, UTF-16 paths, the
// result of a read with its bitmap copied out, and the bitmap's fields.
#ifndef QZ_TESTS_READ_HELPERS_H
#define QZ_TESTS_READ_HELPERS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "IngrFileBuilder.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qz {
class ByteStream;
}

namespace qztest {

class CountingMemory;

// With QZ_RECORD_FIXTURES set to a folder, keeps `contents` there as a file a test read, as
// TempFile does: for tests that read their files from memory.
void RecordReadBytes(const Bytes& contents);

// A file in a fresh temporary folder, removed with the object. With QZ_RECORD_FIXTURES set
// to a folder, its contents are also kept there (see RecordFixture).
class TempFile {
public:
    explicit TempFile(const Bytes& contents, const std::string& name = "image.cot");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::u16string Utf16Path() const;

private:
    std::filesystem::path directory_;
    std::filesystem::path path_;
};

std::u16string ToUtf16(const std::string& utf8);

// A UTF-16 string as the exports take it: char16_t units, or wchar_t ones on Windows.
using ApiPath = std::basic_string<QzChar16>;
ApiPath ApiString(const std::u16string& text);

// What one qzReadImageW call gave.
struct ReadOutcome {
    QzStatus status = 0;
    Bytes block;  // the whole bitmap block, copied out; empty unless S_OK
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::u16string description;
    bool resultsUntouched = false;  // every result variable still holds its sentinel
};

// Reads with qzReadImageW from the statically linked module, result variables preset to
// sentinels; the block (if any) is copied out and freed. With `memory`, reads as
// qzReadImageW does but with that memory for its blocks and working buffers.
ReadOutcome ReadPath(const std::u16string& path, CountingMemory* memory = nullptr);
// qzCanReadFileW of the statically linked module.
std::int32_t ProbePath(const std::u16string& path);
ReadOutcome ReadBytes(const Bytes& file, CountingMemory* memory = nullptr);
// The module's read of an open stream with `memory`.
ReadOutcome ReadStream(qz::ByteStream& stream, CountingMemory& memory);
std::int32_t ProbeBytes(const Bytes& file);

// Fields of a bitmap block.
struct DibInfo {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t sizeImage;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t clrUsed;
    std::uint32_t clrImportant;
};
DibInfo ParseDib(const Bytes& block);
std::size_t PaletteEntries(const DibInfo& info);
// Offset of the pixel rows in the block.
std::size_t PixelOffset(const DibInfo& info);
// Memory row `row` (0 = bottom) of the bitmap.
Bytes DibRow(const Bytes& block, std::size_t row);
// Row of image line `line` (0 = top).
Bytes DibImageLine(const Bytes& block, std::size_t line);

// Reads `file` with the n-th allocation step failing, for n = 1, 2, ... until a read needs
// no further step; checks at every step that the result is E_OUTOFMEMORY (or S_OK once no
// step failed), with the results untouched, no block or buffer alive and no file left open.
// Returns the number of steps of a whole read.
int ExpectEveryAllocationFailureHandled(const Bytes& file);

// Samples beside the project (../shared/samples from the source tree), or empty.
std::filesystem::path SamplesDirectory();

}  // namespace qztest

#endif
