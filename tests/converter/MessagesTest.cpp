// What ingr-convert says of files it refuses or finds damaged, in the user's words: each
// header the reader refuses and each kind of damage, as --check, a conversion and --info
// say it. Every message names what the header says and why that is not read, holds the
// file's name once and its reason once, and names no internal identifier (a field name in
// camel case, a status constant).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "IngrFileBuilder.h"
#include "TiledFileBuilder.h"
#include "ToolRunner.h"

namespace qztest {

namespace {

std::filesystem::path Sample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
}

Bytes Header(std::uint16_t type, std::uint32_t width, std::uint32_t lines) {
    IngrFileBuilder builder;
    builder.dataTypeCode = type;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.scanlineOrientation = 4;
    return builder.Build();
}

Bytes FirstBytes(const std::filesystem::path& file, std::size_t count) {
    Bytes bytes = ReadFileBytes(file);
    bytes.resize(count);
    return bytes;
}

// A tiled header whose directory holds `directory` (cut or whole).
Bytes TiledHeader(const Bytes& directory) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 65;
    builder.pixelsPerLine = 64;
    builder.numberOfLines = 64;
    builder.scanlineOrientation = 4;
    builder.data = directory;
    return builder.Build();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The line of `text` that holds `part`, or "".
std::string LineWith(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const std::size_t start = text.rfind('\n', at);
    const std::size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos
                           ? std::string::npos
                           : end - (start == std::string::npos ? 0 : start + 1));
}

// A word in camel case ("wordsToFollow", "imageBytes") or an upper-case constant with an
// underscore ("INGR_BAD_HEADER", "E_FAIL").
std::string InternalIdentifier(const std::string& text) {
    static const std::regex identifier(R"(\b[a-z]+[A-Z][A-Za-z0-9]*\b|\b[A-Z]+_[A-Z0-9_]+\b)");
    std::smatch found;
    return std::regex_search(text, found, identifier) ? found.str() : "";
}

struct MessageCase {
    const char* name;
    Bytes file;
    std::string reason;  // as the tool says it
    bool damaged;        // converted with damage, rather than refused
};

TEST(ConverterMessages, RefusalsAndDamageAreInTheUsersWords) {
    Bytes cutTiles = ReadFileBytes(Sample("type65-grey-tiles.cot"));
    cutTiles.resize(cutTiles.size() - 900);
    const MessageCase cases[] = {
        {"cut inside the header", FirstBytes(Sample("type02-grey.cot"), 600),
         "the file ends inside its header (600 of 1024 bytes)", false},
        {"no pixels per line", Header(2, 0, 8), "the header says its lines have no pixels", false},
        {"no lines", Header(2, 8, 0), "the header says the image has no lines", false},
        {"a width no file has", Header(2, 1u << 31, 8),
         "the header says 2^31 pixels per line, which cannot be right", false},
        {"wider than the limit", Header(2, 1u << 21, 8),
         "the header says 2^21 pixels per line, more than this reader takes (limit 2^20); "
         "--max-pixels raises the limit",
         false},
        {"taller than the limit", Header(2, 8, 1u << 21),
         "the header says 2^21 lines, more than this reader takes (limit 2^20); --max-pixels "
         "raises the limit",
         false},
        {"more bytes than the limit", Header(2, 1u << 20, 1u << 17),
         "the header asks for an image of 1048576 x 131072 pixels, 2^37 bytes, more than this "
         "reader takes (limit 2^36 bytes); --max-bytes raises the limit",
         false},
        {"not an Intergraph file", Bytes{'h', 'e', 'l', 'l', 'o'}, "not an Intergraph raster file",
         false},
        {"JPEG CMYK tiles", ReadFileBytes(Sample("refused-type32-cmyk.cot")),
         "tile data type 32 (JPEG CMYK) is not read: its component layout and tables are not "
         "known",
         false},
        {"tile directory cut short", TiledHeader(Bytes(50, 0)),
         "the file ends inside its tile directory (50 of its 128 bytes are there)", false},
        {"tile size 0", TiledHeader(BuildTileDirectory(2, 0, {})),
         "the tile directory gives a tile size that cannot be right (0, or more than 65536 "
         "pixels)",
         false},
        {"data cut short", FirstBytes(Sample("type02-grey.cot"), 1024 + 61 * 10),
         "data ends at line 10 of 40 (10 of 40 lines whole)", true},
        // Stored in reverse order: the cut takes all but 3 lines of the first tile.
        {"tiles cut short", cutTiles,
         "data ends at line 3 of 60 (5 of 6 tiles whole, 31 of 60 lines whole across all "
         "tiles)",
         true},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        const std::string input = folder / "scan.cot";
        WriteFileBytes(input, c.file);

        const ToolRun check = RunTool({"--check", input});
        EXPECT_EQ(check.exitStatus, 1);
        const std::string checked = LineWith(check.out, input);
        EXPECT_EQ(checked, input + (c.damaged ? ": damaged: " : ": refused: ") + c.reason);

        const ToolRun convert = RunTool({input, folder / "scan.tif"});
        EXPECT_EQ(convert.exitStatus, 1);
        const std::string said = LineWith(convert.err, input);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find(c.damaged ? ": damaged: " : ": not converted: "), std::string::npos)
            << said;

        const ToolRun info = RunTool({"--info", input});
        if (!c.damaged) {
            EXPECT_EQ(LineWith(info.out, "refused"), "  refused          " + c.reason);
        }
        for (const std::string& line : {checked, said}) {
            EXPECT_EQ(Occurrences(line, input), 1u) << line;
            EXPECT_EQ(Occurrences(line, c.reason), 1u) << line;
            EXPECT_EQ(InternalIdentifier(line.substr(input.size())), "") << line;
        }
        EXPECT_EQ(InternalIdentifier(info.out.substr(info.out.find('\n') + 1)), "") << info.out;
    }
}

// A tiled file the filter module refuses is refused for its tiles' type, which is what the
// module does not read, not for type 65, which it does.
TEST(ConverterMessages, TheModuleRefusesATiledFileForItsTiles) {
    const std::string input = Sample("type65-runlength-tiles.cot").string();
    const ToolRun run = RunModuleTool({"--info", input});
    const std::string line = LineWith(run.out, input);
    EXPECT_NE(line.find("the module does not read this file (tiles of data type 9); "
                        "ingr-convert reads it without --module"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(InternalIdentifier(line.substr(line.find("the module"))), "") << line;
}

}  // namespace

}  // namespace qztest
