/*
 * Runs the module's reads and probes for tests and takes the results apart. Reads from a path,
 * from bytes or from a stream all end in ReadWith, which presets the result variables, calls the
 * read and turns what came back into a ReadOutcome that owns its data. Bytes first go through a
 * TempFile, which can also record them as a fixture. The bitmap helpers build on ParseDib and work
 * on the copied block, and the allocation test repeats one read with a later step failing each
 * time.
 */
#include "ReadHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "CountingMemory.h"
#include "GlobalBlock.h"
#include "ReadContext.h"
#include "Sha256.h"

namespace qztest {

namespace {

// Preset by ReadWith and compared after the read: a result that still equals its sentinel counts
// as not written.
constexpr std::int32_t resolutionSentinel = -12345;
constexpr QzChar16 descriptionSentinel = u'#';
const HGLOBAL bitmapSentinel = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5EED));

// Put together byte by byte, so neither the host's byte order nor alignment matters. The offset is
// not checked: the caller makes sure that four bytes are there.
std::uint32_t LE32(const Bytes& b, std::size_t offset) {
    return static_cast<std::uint32_t>(b[offset]) |
           (static_cast<std::uint32_t>(b[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(b[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(b[offset + 3]) << 24);
}

std::uint16_t LE16(const Bytes& b, std::size_t offset) {
    return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

void WriteFile(const std::filesystem::path& path, const Bytes& contents) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
}

// With QZ_RECORD_FIXTURES naming a folder, every file a test reads is also kept there under
// the SHA-256 of its contents, so that another build of the module can be made to read the
// same files. Written under a unique name first, then renamed: test processes may record
// the same file at the same time.
void RecordFixture(const Bytes& contents, const std::filesystem::path& unique) {
    const char* folder = std::getenv("QZ_RECORD_FIXTURES");
    if (folder == nullptr || *folder == '\0') return;
    const std::filesystem::path directory = std::filesystem::u8path(folder);
    const std::filesystem::path target =
        directory / (Sha256Hex(contents.data(), contents.size()) + ".fixture");
    // The error_code overloads keep a file system problem from throwing in the middle of a test.
    // Each call overwrites the code, so only the rename decides whether a failure is reported; a
    // folder that could not be made shows up there.
    std::error_code error;
    // The name comes from the contents, so a file already there under it needs no second copy.
    if (std::filesystem::exists(target, error)) return;
    std::filesystem::create_directories(directory, error);
    const std::filesystem::path partial = directory / (unique.filename().string() + ".partial");
    WriteFile(partial, contents);
    std::filesystem::rename(partial, target, error);
    if (error) ADD_FAILURE() << "cannot record fixture " << target << ": " << error.message();
}

}  // namespace

void RecordReadBytes(const Bytes& contents) {
    // Tested before the random name is made, to spare that work when nothing is recorded;
    // RecordFixture looks at the variable again and also turns down an empty one.
    if (std::getenv("QZ_RECORD_FIXTURES") == nullptr) return;
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    RecordFixture(contents, "memory-" + std::to_string(seed()) + "-" + std::to_string(counter++));
}

TempFile::TempFile(const Bytes& contents, const std::string& name) {
    // The counter tells apart the files of one process, the random number those of processes
    // running side by side.
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    directory_ = std::filesystem::temp_directory_path() /
                 ("qztest-" + std::to_string(seed()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(directory_);
    path_ = directory_ / std::filesystem::u8path(name);
    WriteFile(path_, contents);
    // The folder's name is passed because it is unique; the file's own name is the same for every
    // caller that keeps the default.
    RecordFixture(contents, directory_);
}

TempFile::~TempFile() {
    // With an error_code the removal does not throw, which a destructor must not do; a folder that
    // cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::u16string TempFile::Utf16Path() const {
    const std::u8string utf8 = path_.u8string();
    return ToUtf16(std::string(utf8.begin(), utf8.end()));
}

ApiPath ApiString(const std::u16string& text) {
    return ApiPath(text.begin(), text.end());
}

// The lead byte gives the length and the top bits, and each following byte adds six more: E2 82 AC
// starts as 2, becomes 0x82 and then 0x20AC, a single unit. The input must be well-formed UTF-8;
// the sequences are not validated.
std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        std::size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        // The second condition stops at the end of the string when the last sequence is cut short.
        for (std::size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose
            // upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

namespace {

// One read with result variables preset to sentinels; the block (if any) is copied out and
// freed with `blocks`.
template <class Read>
ReadOutcome ReadWith(const Read& read, qz::GlobalBlocks& blocks) {
    // `blocks` must be the allocator that the read takes its bitmap from, because the block is
    // measured and freed through it.
    ReadOutcome outcome;
    HGLOBAL bitmap = bitmapSentinel;
    std::int32_t xResolution = resolutionSentinel;
    std::int32_t yResolution = resolutionSentinel;
    QzChar16 description[QZ_DESCRIPTION_LENGTH];
    std::fill(std::begin(description), std::end(description), descriptionSentinel);

    outcome.status = read(qz::ReadResults{&bitmap, &xResolution, &yResolution, description});

    // Worked out before the status is looked at, so that callers can check it for failed reads.
    // One changed character of the description is enough to make it false.
    outcome.resultsUntouched = bitmap == bitmapSentinel && xResolution == resolutionSentinel &&
                               yResolution == resolutionSentinel &&
                               std::all_of(std::begin(description), std::end(description),
                                           [](QzChar16 c) { return c == descriptionSentinel; });
    // Without S_OK there is no block to copy or free, and the other fields keep their defaults.
    if (outcome.status != S_OK) return outcome;

    outcome.xResolution = xResolution;
    outcome.yResolution = yResolution;
    // Ends at the first null, or takes the whole array when there is none.
    outcome.description.assign(
        description, std::find(std::begin(description), std::end(description), QzChar16{0}));
    const std::size_t size = qz::GlobalBlockSize(bitmap);
    auto* address = static_cast<const std::uint8_t*>(GlobalLock(bitmap));
    if (address != nullptr) {
        outcome.block.assign(address, address + size);
        // The block comes back unlocked: this lock must be the only one.
        EXPECT_EQ(GlobalUnlock(bitmap), 0) << "the block was handed back locked";
    } else {
        ADD_FAILURE() << "the handed-back block cannot be locked";
    }
    // Reached after a failed lock as well, so the block does not leak into later counts of live
    // blocks.
    blocks.Free(bitmap);
    return outcome;
}

}  // namespace

ReadOutcome ReadPath(const std::u16string& path, CountingMemory* memory) {
    const ApiPath apiPath = ApiString(path);
    // Without a counting memory the read goes through the export itself and the system's blocks;
    // with one it enters below the export, where the memory can be passed in.
    if (memory == nullptr) {
        return ReadWith(
            [&](const qz::ReadResults& r) {
                return qzReadImageW(apiPath.c_str(), r.bitmap, r.xResolution, r.yResolution,
                                    r.description);
            },
            qz::SystemGlobalBlocks());
    }
    return ReadWith(
        [&](const qz::ReadResults& r) {
            return qz::ReadIngrFile(apiPath.c_str(), r, memory->ModuleMemory());
        },
        memory->Blocks());
}

ReadOutcome ReadStream(qz::ByteStream& stream, CountingMemory& memory) {
    return ReadWith(
        [&](const qz::ReadResults& r) {
            return qz::ReadIngrImage(stream, r, memory.ModuleMemory());
        },
        memory.Blocks());
}

std::int32_t ProbePath(const std::u16string& path) {
    return qzCanReadFileW(ApiString(path).c_str());
}

ReadOutcome ReadBytes(const Bytes& file, CountingMemory* memory) {
    // Has to live until the read is over, since its destructor deletes the file.
    TempFile temp(file);
    return ReadPath(temp.Utf16Path(), memory);
}

std::int32_t ProbeBytes(const Bytes& file) {
    TempFile temp(file);
    return ProbePath(temp.Utf16Path());
}

// Takes the fields from their fixed little-endian offsets in the 40-byte header. A shorter block
// is reported as a test failure and gives all zeros, so callers go on with an empty description of
// the bitmap.
DibInfo ParseDib(const Bytes& block) {
    DibInfo info{};
    if (block.size() < 40) {
        ADD_FAILURE() << "block of " << block.size() << " bytes has no bitmap header";
        return info;
    }
    info.size = LE32(block, 0);
    info.width = static_cast<std::int32_t>(LE32(block, 4));
    info.height = static_cast<std::int32_t>(LE32(block, 8));
    info.planes = LE16(block, 12);
    info.bitCount = LE16(block, 14);
    info.compression = LE32(block, 16);
    info.sizeImage = LE32(block, 20);
    info.xPelsPerMeter = static_cast<std::int32_t>(LE32(block, 24));
    info.yPelsPerMeter = static_cast<std::int32_t>(LE32(block, 28));
    info.clrUsed = LE32(block, 32);
    info.clrImportant = LE32(block, 36);
    return info;
}

// A count in clrUsed goes before the one implied by the depth. With clrUsed 0, 8 bits give 256
// entries and 24 bits none.
std::size_t PaletteEntries(const DibInfo& info) {
    if (info.clrUsed != 0) return info.clrUsed & 0xFFFF;
    switch (info.bitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::size_t PixelOffset(const DibInfo& info) {
    // Palette entries take four bytes: a 40-byte header with two entries puts the pixels at 48,
    // with 256 entries at 1064.
    return info.size + 4 * PaletteEntries(info);
}

Bytes DibRow(const Bytes& block, std::size_t row) {
    const DibInfo info = ParseDib(block);
    // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
    // 32 is 8, which makes 32 bytes.
    const std::size_t stride = (static_cast<std::size_t>(info.width) * info.bitCount + 31) / 32 * 4;
    const std::size_t start = PixelOffset(info) + row * stride;
    if (start + stride > block.size()) {
        ADD_FAILURE() << "row " << row << " lies outside the block";
        return {};
    }
    return Bytes(block.begin() + static_cast<std::ptrdiff_t>(start),
                 block.begin() + static_cast<std::ptrdiff_t>(start + stride));
}

Bytes DibImageLine(const Bytes& block, std::size_t line) {
    const DibInfo info = ParseDib(block);
    return DibRow(block, static_cast<std::size_t>(info.height) - 1 - line);
}

int ExpectEveryAllocationFailureHandled(const Bytes& file) {
    TempFile temp(file);
    const std::u16string path = temp.Utf16Path();
    for (int step = 1; step < 10000; ++step) {
        CountingMemory memory;
        memory.FailStep(step);
        // Counted after the temporary file was written and closed, so a difference later comes
        // from the read.
        const int filesBefore = OpenFileCount();
        const ReadOutcome outcome = ReadPath(path, &memory);
        const CountingMemory::Counters after = memory.Current();
        EXPECT_EQ(after.liveGlobalBlocks, 0) << "step " << step;
        EXPECT_EQ(after.liveBuffers, 0) << "step " << step;
        EXPECT_EQ(OpenFileCount(), filesBefore) << "step " << step;
        // Fewer steps than the failing one means that the failure was never reached. For a read of
        // 7 steps this first holds at step 8, and 7 is returned.
        if (after.steps < step) {
            // No step failed: the whole read needs fewer steps than this.
            EXPECT_EQ(outcome.status, S_OK) << "step " << step;
            return step - 1;
        }
        EXPECT_EQ(outcome.status, E_OUTOFMEMORY) << "failing allocation step " << step;
        EXPECT_TRUE(outcome.resultsUntouched) << "failing allocation step " << step;
        // Stops at the first failure rather than repeating it for each later step. A failure from
        // earlier in the same test counts too, and the number returned is then only the step
        // reached.
        if (testing::Test::HasFailure()) return step;
    }
    ADD_FAILURE() << "a read takes more than 10000 allocation steps";
    return 0;
}

std::filesystem::path SamplesDirectory() {
    const std::filesystem::path samples =
        std::filesystem::path(QZ_SOURCE_DIR) / ".." / "shared" / "samples";
    // With an error_code a missing folder gives false instead of an exception, and the caller gets
    // the empty path.
    std::error_code error;
    return std::filesystem::is_directory(samples, error) ? samples : std::filesystem::path();
}

}  // namespace qztest
