/*
 * Works out from a few header bytes why a file would be refused, and which data type it claims.
 * ReadHeaderFindings does the file access, fetching up to 512 bytes from the start and up to 128
 * from the place where a tile directory would be; FindingsFromHeaderBytes judges those bytes
 * without touching the file. The tests run in order and the first failure ends them, so later
 * tests can rely on earlier ones. A file that passes them all leaves with no refusal set.
 */
#include "HeaderFindings.h"

#include <algorithm>
#include <cstdio>

#include "InputFile.h"

namespace ingrconvert {

namespace {

constexpr std::size_t headerBlockSize = 512;
constexpr std::size_t tileDirectorySize = 128;

// Low byte first: the bytes 08 09 give 0x0908.
std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // Bytes the file does not hold read as zero, as the module reads them.
    const std::uint8_t low = offset < bytes.size() ? bytes[offset] : 0;
    const std::uint8_t high = offset + 1 < bytes.size() ? bytes[offset + 1] : 0;
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t DoubleWord(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Word(bytes, offset) | (static_cast<std::uint32_t>(Word(bytes, offset + 2)) << 16);
}

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

bool IsReadableDataType(std::uint16_t code) {
    return code == 2 || code == 9 || code == 24 || code == 27 || code == 65;
}

// A test failed on bytes that lie past the end of the file: the file is cut short, which
// says more than the zero that the missing bytes read as.
std::string ShortOr(std::uint64_t fileSize, std::size_t neededBytes, std::string reason) {
    // `neededBytes` is the offset just past the tested field, such as 6 for the word at offset 4.
    if (fileSize < neededBytes) {
        return "file is too short: " + Bytes(fileSize) + " end inside the header";
    }
    return reason;
}

}  // namespace

// `start` may hold just the beginning of the file, so messages about length use `fileSize`, not
// the size of `start`.
HeaderFindings FindingsFromHeaderBytes(const std::vector<std::uint8_t>& start,
                                       std::uint64_t fileSize,
                                       const std::vector<std::uint8_t>& tileDirectory) {
    HeaderFindings findings;
    if (fileSize == 0) {
        findings.refusal = "file is empty";
        return findings;
    }
    if (fileSize < 2) {
        findings.refusal = "file is too short to be an Intergraph raster: " + Bytes(fileSize);
        return findings;
    }
    const std::uint16_t headerType = Word(start, 0);
    if (headerType != 0x0908) {
        findings.refusal = "not an Intergraph raster: header type " + Hex4(headerType);
        return findings;
    }
    const std::uint16_t wordsToFollow = Word(start, 2);
    // The header takes 2 * words + 4 bytes, so a low byte of 0xFE makes it a multiple of 512:
    // 0x00FE gives 512 and 0x01FE gives 1024.
    if ((wordsToFollow & 0xFF) != 0xFE) {
        findings.refusal = ShortOr(fileSize, 4,
                                   "header words-to-follow " + Hex4(wordsToFollow) +
                                       " does not end in 0xFE, so the header is not whole blocks");
        return findings;
    }
    if (wordsToFollow >= 0x8000) {
        findings.refusal = "header words-to-follow " + Hex4(wordsToFollow) +
                           " puts the raster data before the end of the header";
        return findings;
    }
    const std::uint16_t dataTypeCode = Word(start, 4);
    // Recorded before the type is judged, so an unreadable type is still reported. In a 5-byte
    // file half of the word is missing, and no code is given.
    if (fileSize >= 6) findings.dataTypeCode = dataTypeCode;
    if (!IsReadableDataType(dataTypeCode)) {
        findings.refusal =
            ShortOr(fileSize, 6,
                    "data type " + std::to_string(dataTypeCode) + " is not one this module reads");
        return findings;
    }
    const std::uint32_t width = DoubleWord(start, 184);
    const std::uint32_t lines = DoubleWord(start, 188);
    // Both sizes must fit a signed 32-bit number. Zero passes, including the zero read for a field
    // past the end of the file.
    if (width > 0x7FFFFFFF || lines > 0x7FFFFFFF) {
        findings.refusal = "image size " + std::to_string(width) + " x " + std::to_string(lines) +
                           " is not a plausible size";
        return findings;
    }
    // Only type 65 has a tile directory to check; the other readable types are finished here.
    if (dataTypeCode != 65) return findings;

    const std::uint64_t directoryOffset = 2 * static_cast<std::uint64_t>(wordsToFollow) + 4;
    // An empty vector, as passed when the file ends before the directory starts, is caught here
    // too. Past this test all the offsets used below lie inside the directory.
    if (tileDirectory.size() < tileDirectorySize) {
        findings.refusal = "file ends inside the tile directory (" + Bytes(fileSize) +
                           ", the directory starts at byte " + std::to_string(directoryOffset) +
                           ")";
        return findings;
    }
    const std::uint16_t directoryId = Word(tileDirectory, 0);
    const std::uint16_t directorySubId = Word(tileDirectory, 2);
    const std::uint16_t tileDataTypeCode = Word(tileDirectory, 18);
    // One reason is kept even if several fields are wrong: the tile type goes before the ids, and
    // the ids before the size.
    if (tileDataTypeCode != 24 && tileDataTypeCode != 2) {
        findings.refusal =
            "tile data type " + std::to_string(tileDataTypeCode) + " is not one this module reads";
    } else if (directoryId != 1 || directorySubId != 7) {
        findings.refusal = "tile directory ids are " + std::to_string(directoryId) + " and " +
                           std::to_string(directorySubId) + ", not 1 and 7";
    } else if (DoubleWord(tileDirectory, 120) == 0) {
        findings.refusal = "tile size is 0";
    }
    return findings;
}

HeaderFindings ReadHeaderFindings(const std::filesystem::path& path) {
    HeaderFindings findings;
    std::string refusal;
    const std::unique_ptr<InputFile> file = InputFile::Open(path, refusal);
    if (!file) {
        findings.refusal = refusal;
        return findings;
    }
    std::vector<std::uint8_t> start(
        static_cast<std::size_t>(std::min<std::uint64_t>(headerBlockSize, file->Size())));
    // Shrunk to what was really read, so that Word treats bytes that did not arrive as zero.
    start.resize(file->ReadAt(0, start.data(), start.size()));

    std::vector<std::uint8_t> directory;
    const std::uint16_t wordsToFollow = Word(start, 2);
    // The header has not been judged yet, so the directory is fetched whatever the data type; the
    // bytes are ignored unless the type turns out to be 65. The offset formula must match the one
    // in FindingsFromHeaderBytes, which names it in its message.
    if (wordsToFollow < 0x8000) {
        const std::uint64_t offset = 2 * static_cast<std::uint64_t>(wordsToFollow) + 4;
        // Keeps the unsigned subtraction below from wrapping when the offset lies past the end;
        // `directory` then stays empty.
        if (offset < file->Size()) {
            directory.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(tileDirectorySize, file->Size() - offset)));
            directory.resize(file->ReadAt(offset, directory.data(), directory.size()));
        }
    }
    return FindingsFromHeaderBytes(start, file->Size(), directory);
}

}  // namespace ingrconvert
