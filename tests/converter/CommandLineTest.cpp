// ingr-convert's command line as a new user meets it: which name is the output, what is a
// usage error (exit status 2, nothing written anywhere), --json without a report, -o
// folders made only when written into, --version, the limit options and the warning on a
// geographic code given for projected coordinates. Each case runs in a folder of its own
// and checks the exit status, a phrase of what was said and every file the run left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IngrFileBuilder.h"
#include "ToolRunner.h"
#include "ingr/ingr.h"

namespace qztest {

namespace {

std::filesystem::path Sample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
}

// Every file and folder under `root`, as paths relative to it, sorted.
std::vector<std::string> EverythingUnder(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(std::filesystem::relative(entry.path(), root).generic_string() +
                        (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// `word` with every "@" replaced by the case's folder.
std::string InFolder(const std::string& word, const ScratchFolder& folder) {
    std::string out;
    for (const char c : word) out += c == '@' ? folder.Path().string() : std::string(1, c);
    return out;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> words;  // "@" is the case's folder
    int status;
    std::string said;               // a phrase of standard error (or output, for --version)
    std::vector<std::string> made;  // what the run added to the folder, sorted
};

// The folder of each case holds in/scan.cot and in/other.cot (Intergraph files), notes.txt
// (some other file) and the empty folder existing/.
void FillCaseFolder(const ScratchFolder& folder) {
    std::filesystem::create_directories(folder.Path() / "in");
    std::filesystem::create_directories(folder.Path() / "existing");
    WriteFileBytes(folder.Path() / "in" / "scan.cot", ReadFileBytes(Sample("type02-grey.cot")));
    WriteFileBytes(folder.Path() / "in" / "other.cot",
                   ReadFileBytes(Sample("type09-runlength.cot")));
    WriteFileBytes(folder.Path() / "notes.txt", Bytes{'k', 'e', 'e', 'p'});
}

TEST(ConverterCommandLine, EachLineGivesItsStatusMessageAndFiles) {
    const std::string formats = "writes png, tiff or bmp";
    const CommandCase cases[] = {
        {"output of an extension no format has",
         {"@/in/scan.cot", "@/result.jpeg"},
         2,
         "cannot tell the format of the output @/result.jpeg (there is no input of that name "
         "either): ingr-convert " +
             formats,
         {}},
        {"existing folder as the output",
         {"@/in/scan.cot", "@/existing"},
         2,
         "@/existing names a folder: to convert into it, give it with -o",
         {}},
        {"folder name that does not exist yet",
         {"@/in/scan.cot", "@/newdir/"},
         2,
         "names a folder",
         {}},
        {"device as the output", {"@/in/scan.cot", "/dev/full"}, 2, "is not a file", {}},
        {"a file that is no image as the output",
         {"@/in/scan.cot", "@/notes.txt"},
         2,
         "cannot tell the format of the output @/notes.txt",
         {}},
        {"several inputs and one output name",
         {"@/in/scan.cot", "@/in/other.cot", "@/both.png"},
         2,
         "several inputs cannot all be written to @/both.png",
         {}},
        {"--json with a conversion",
         {"@/in/scan.cot", "@/scan.tif", "--json"},
         2,
         "--json prints the report of --info or --check",
         {}},
        {"-o naming a file", {"@/in/scan.cot", "-o", "@/notes.txt"}, 2, "-o takes a folder", {}},
        {"second name an Intergraph file: two inputs",
         {"@/in/scan.cot", "@/in/other.cot"},
         0,
         "converted 2 of 2 files",
         {"in/other.png", "in/scan.png"}},
        {"second name new: the output",
         {"@/in/scan.cot", "@/result.tif"},
         0,
         "converted 1 of 1 file",
         {"result.tif"}},
        {"--format names the format of an output without extension",
         {"@/in/scan.cot", "@/result", "--format", "bmp"},
         0,
         "converted 1 of 1 file",
         {"result"}},
        {"-o folder made when written into",
         {"@/in/scan.cot", "-o", "@/out/deeper"},
         0,
         "converted 1 of 1 file into @/out/deeper",
         {"out/", "out/deeper/", "out/deeper/scan.png"}},
        {"-o folder not made when nothing converts",
         {"@/notes.txt", "-o", "@/out"},
         1,
         "notes.txt: not converted: not an Intergraph raster file",
         {}},
        {"--max-pixels below the width",
         {"@/in/scan.cot", "@/small.png", "--max-pixels", "60"},
         1,
         "the header says 61 pixels per line, more than this reader takes (limit 60); "
         "--max-pixels raises the limit",
         {}},
        {"--max-bytes below the image",
         {"@/in/scan.cot", "@/small.png", "--max-bytes", "100"},
         1,
         "the header asks for an image of 61 x 40 pixels, 2440 bytes, more than this reader "
         "takes (limit 100 bytes); --max-bytes raises the limit",
         {}},
        {"--max-pixels with --module",
         {"--module", QZ_MODULE_PATH, "@/in/scan.cot", "@/x.png", "--max-pixels", "9"},
         2,
         "--module reads as the filter module does, which knows no",
         {}},
        {"--version",
         {"--version"},
         0,
         std::string("ingr-convert 1.0.0\nlibingr ") + ingr_version() + "\n",
         {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        FillCaseFolder(folder);
        const std::vector<std::string> before = EverythingUnder(folder.Path());
        std::vector<std::string> words;
        for (const std::string& word : c.words) words.push_back(InFolder(word, folder));
        const ToolRun run = RunTool(words);
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        const std::string said = InFolder(c.said, folder);
        const std::string& where = c.words[0] == "--version" ? run.out : run.err;
        EXPECT_NE(where.find(said), std::string::npos) << "want \"" << said << "\" in\n" << where;
        std::vector<std::string> added;
        for (const std::string& name : EverythingUnder(folder.Path())) {
            if (!std::binary_search(before.begin(), before.end(), name)) added.push_back(name);
        }
        EXPECT_EQ(added, c.made);
        EXPECT_EQ(ReadFileBytes(folder.Path() / "notes.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    }
}

// The BMP of the library's picture stores the file's resolution in pels per metre.
TEST(ConverterCommandLine, BmpCarriesTheResolution) {
    const ScratchFolder folder;
    const std::string output = folder / "grey.bmp";
    ASSERT_EQ(RunTool({Sample("type02-grey.cot").string(), output}).exitStatus, 0);
    const Bytes bmp = ReadFileBytes(output);
    ASSERT_GE(bmp.size(), 54u);
    const auto le32 = [&](std::size_t at) {
        return std::uint32_t{bmp[at]} | std::uint32_t{bmp[at + 1]} << 8 |
               std::uint32_t{bmp[at + 2]} << 16 | std::uint32_t{bmp[at + 3]} << 24;
    };
    EXPECT_EQ(le32(38), 5906u) << "150 dpi is 5905.5 pels per metre";
    EXPECT_EQ(le32(42), 5906u);
}

// A geographic code for coordinates in metres is written as asked, with a warning; one whose
// corners are degrees passes without a word.
TEST(ConverterCommandLine, GeographicCodeForProjectedCoordinatesWarns) {
    const ScratchFolder folder;
    const std::string input = Sample("type04-georeferenced.cot").string();
    const ToolRun projected =
        RunTool({input, folder / "utm.tif", "--epsg", "4326", "--world-file"});
    EXPECT_EQ(projected.exitStatus, 0) << projected.err;
    EXPECT_NE(projected.err.find("--epsg 4326 is a geographic system, in degrees, but the "
                                 "picture reaches ("),
              std::string::npos)
        << projected.err;
    const ToolRun utm = RunTool({input, folder / "right.tif", "--epsg", "32611"});
    EXPECT_EQ(utm.exitStatus, 0) << utm.err;
    EXPECT_EQ(utm.err.find("geographic"), std::string::npos) << utm.err;

    // The same heights on a grid of 0.01 degrees near Greenwich.
    Bytes degrees = ReadFileBytes(input);
    const double matrix[16] = {0.01, 0, 0, 0.5, 0, -0.01, 0, 51.5, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(degrees.data() + 56, matrix, sizeof matrix);  // little-endian machines only
    WriteFileBytes(folder.Path() / "degrees.cot", degrees);
    const ToolRun geographic =
        RunTool({folder / "degrees.cot", folder / "deg.tif", "--epsg", "4326"});
    EXPECT_EQ(geographic.exitStatus, 0) << geographic.err;
    EXPECT_EQ(geographic.err.find("geographic"), std::string::npos) << geographic.err;
}

}  // namespace

}  // namespace qztest
