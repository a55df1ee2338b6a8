// ingr-convert end to end, run as a user runs it: every bundled sample converted to BMP,
// PNG and TIFF and checked against what the module itself hands back, the --info reports,
// exit statuses and messages, outputs that are never lost or half written, and parallel
// runs that equal serial ones.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <nlohmann/json.hpp>

#include "DecodedImage.h"
#include "IngrFileBuilder.h"
#include "ToolRunner.h"
#include "ingr/ingr.h"

namespace qztest {

namespace {

// Reads a file in this process through ReadPath, and the outcome is what the tests measure the
// tool's own run against. Tests pass command words to RunModuleTool, then compare the files,
// messages and exit status it leaves with the status, block and resolutions read here.
// ScratchFolder objects hold the outputs, so a test can list a folder's names afterwards and catch
// a missing file or one that should not be there.
ReadOutcome ModuleRead(const std::filesystem::path& file) {
    return ReadPath(file.u16string());
}

// The words follow the order of BundledSamples(), so a test that loops over the samples again
// meets them in the order the tool was given them.
std::vector<std::string> SampleArguments() {
    std::vector<std::string> words;
    for (const auto& sample : BundledSamples()) words.push_back(sample.string());
    return words;
}

// Takes the list by value and extends that copy, so a caller can build several command lines from
// one base list, as the serial and parallel runs of the batch test do.
std::vector<std::string> With(std::vector<std::string> words,
                              std::initializer_list<std::string> more) {
    words.insert(words.end(), more);
    return words;
}

// Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest whole number: 150
// dpi is 5905.51 per metre, becomes 5906.01 and gives 5906. This holds for a resolution of zero or
// more; a negative one does not fit the unsigned result.
std::uint32_t PixelsPerMetre(std::int32_t dpi) {
    return static_cast<std::uint32_t>((static_cast<double>(dpi) / 0.0254) + 0.5);
}

// One batch per format over all samples; each sample read by the module gives an output
// that shows exactly its picture, each refused one gives no file at all.
TEST(ConverterSamples, EveryOutputShowsWhatTheModuleReads) {
    for (const std::string format : {"bmp", "png", "tiff"}) {
        SCOPED_TRACE(format);
        const ScratchFolder out;
        // All samples go into a single run, so a refused sample has to leave the others of the
        // same batch untouched, and the one exit status has to speak for the whole batch.
        const ToolRun run = RunModuleTool(
            With(SampleArguments(), {"-o", out.Path().string(), "--format", format, "-j", "4"}));
        std::vector<std::string> expectedNames;
        bool allRead = true;
        for (const auto& sample : BundledSamples()) {
            SCOPED_TRACE(sample.filename().string());
            const ReadOutcome read = ModuleRead(sample);
            std::filesystem::path output = out.Path() / sample.filename();
            // The format's name is also its extension, except for TIFF, whose files end in .tif.
            output.replace_extension(format == "tiff" ? ".tif" : "." + format);
            // A sample the module refuses is an expected outcome, not a failure of the test: it
            // must leave no output, be named in a message and turn the batch's exit status into 1.
            if (read.status != S_OK) {
                allRead = false;
                EXPECT_FALSE(std::filesystem::exists(output));
                EXPECT_NE(run.err.find(sample.string() + ": not converted: "), std::string::npos)
                    << run.err;
                continue;
            }
            expectedNames.push_back(output.filename().string());
            const DecodedImage want = PictureOfBlock(read.block);
            if (format == "bmp") {
                const Bytes file = ReadFileBytes(output);
                ASSERT_GE(file.size(), 14u);
                // A BMP file is a 14-byte file header followed by the DIB, so everything after
                // those bytes must equal the module's block byte for byte. No picture needs
                // decoding here.
                EXPECT_EQ(Bytes(file.begin() + 14, file.end()), read.block);
                EXPECT_EQ(file[0], 'B');
                EXPECT_EQ(file[1], 'M');
                // Bytes 10 and 11 are the low half of the little-endian offset from the start of
                // the file to the pixels. With a 40-byte DIB header and 256 palette entries of 4
                // bytes, for example, it is 14 + 40 + 1024 = 1078, stored as 0x36, 0x04.
                EXPECT_EQ(file[10] | (file[11] << 8), 14 + PixelOffset(ParseDib(read.block)));
            } else if (format == "png") {
                const Bytes file = ReadFileBytes(output);
                EXPECT_EQ(ComparePictures(DecodePng(file), want), "");
                const PngFacts facts = ReadPngFacts(file);
                // PNG stores its resolution as whole pixels per metre, so the module's dots per
                // inch are converted and rounded before the comparison.
                EXPECT_EQ(facts.xPixelsPerMetre, PixelsPerMetre(read.xResolution));
                EXPECT_EQ(facts.yPixelsPerMetre, PixelsPerMetre(read.yResolution));
                const int bits = ParseDib(read.block).bitCount;
                // PNG counts bits per channel, not per pixel: a 24-bit colour block is expected as
                // depth 8, just as an 8-bit one is, and only two-level pictures keep depth 1.
                EXPECT_EQ(facts.bitDepth, bits == 1 ? 1 : 8);
            } else {
                EXPECT_EQ(ComparePictures(DecodeTiff(output), want), "");
                const TiffFacts facts = ReadTiffFacts(output);
                // TIFF can keep dots per inch as they are, so nothing is converted to metres; the
                // unit checked next is what gives the number its meaning.
                EXPECT_EQ(facts.xResolution, static_cast<float>(read.xResolution));
                EXPECT_EQ(facts.resolutionUnit, RESUNIT_INCH);
                const int bits = ParseDib(read.block).bitCount;
                // CCITT Group 4 codes two-level pictures only, so any deeper picture is expected
                // with Deflate.
                EXPECT_EQ(facts.compression,
                          bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
            }
        }
        // The vectors are compared element by element, so the expected names, gathered in sample
        // order, must first be put in the order of Names().
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(out.Names(), expectedNames) << "no temporary or partial file may be left";
        EXPECT_EQ(run.exitStatus, allRead ? 0 : 1) << run.err;
    }
}

std::filesystem::path Sample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
}

// What --info says of a file that the module refuses and the library reads.
const std::string moduleRefusesType10 =
    "the module does not read this file (data type 10); ingr-convert reads it without --module";

// The three inputs stand for three outcomes, and the report keeps their order: a file the module
// reads, one it refuses although the library reads it, and one that does not exist. Two of them
// fail, hence exit status 1 although the first is reported in full.
TEST(ConverterInfo, JsonReportsTheModulesAnswersAndTheRefusalReason) {
    const std::filesystem::path good = Sample("type02-grey.cot");
    const std::filesystem::path refused = Sample("type10-map.cot");
    const ScratchFolder scratch;
    const ToolRun run = RunModuleTool(
        {"--info", "--json", good.string(), refused.string(), scratch / "missing.cot"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report.size(), 3u);

    const ReadOutcome read = ModuleRead(good);
    ASSERT_EQ(read.status, S_OK);
    const DibInfo dib = ParseDib(read.block);
    EXPECT_EQ(report[0]["file"], good.string());
    EXPECT_EQ(report[0]["probe"], 1);
    EXPECT_EQ(report[0]["status"], "S_OK");
    EXPECT_EQ(report[0]["width"], dib.width);
    EXPECT_EQ(report[0]["height"], dib.height);
    EXPECT_EQ(report[0]["bitsPerPixel"], dib.bitCount);
    EXPECT_EQ(report[0]["xResolution"], read.xResolution);
    EXPECT_EQ(report[0]["yResolution"], 150);
    EXPECT_EQ(report[0]["description"], "Intergraph Type 2");
    EXPECT_EQ(report[0]["dataTypeCode"], 2);
    EXPECT_TRUE(report[0]["refusal"].is_null());

    EXPECT_EQ(report[1]["probe"], 0);
    EXPECT_EQ(report[1]["status"], "E_FAIL");
    EXPECT_EQ(report[1]["statusCode"], "0x80004005");
    EXPECT_TRUE(report[1]["width"].is_null());
    EXPECT_TRUE(report[1]["description"].is_null());
    // The data type is reported even for a refused file, while the fields that describe a picture,
    // such as the width, stay null.
    EXPECT_EQ(report[1]["dataTypeCode"], 10);
    EXPECT_EQ(report[1]["refusal"], moduleRefusesType10);

    EXPECT_EQ(report[2]["status"], "E_FAIL");
    // With no file there is no header to take a data type from, so this is null here, unlike in
    // the refused entry before it.
    EXPECT_TRUE(report[2]["dataTypeCode"].is_null());
    EXPECT_EQ(report[2]["refusal"], "file not found");
}

TEST(ConverterInfo, TableNamesEveryFileAndWhyOneIsRefused) {
    const ToolRun run = RunModuleTool(With(SampleArguments(), {"--info"}));
    // Status 0 and 1 both pass, since a refused sample gives 1; status 2, which a usage error
    // gives, does not.
    EXPECT_LE(run.exitStatus, 1);
    for (const auto& sample : BundledSamples()) {
        EXPECT_NE(run.out.find(sample.string()), std::string::npos) << sample;
    }
    EXPECT_NE(run.out.find(moduleRefusesType10), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Intergraph Type 27"), std::string::npos) << run.out;
}

// Why the module refuses a file comes from the reader library: its own message for what it
// refuses too, the data type it reads otherwise.
TEST(ConverterInfo, RefusalReasonsComeFromTheLibrary) {
    IngrFileBuilder notWholeBlocks;
    // The header's length in 16-bit words is this count plus 2. 0x00FE gives 256 words, one block
    // of 512 bytes; 0x01FD gives 511 words or 1022 bytes, two short of two blocks.
    notWholeBlocks.wordsToFollow = 0x01FD;
    IngrFileBuilder type10;
    type10.dataTypeCode = 10;
    type10.pixelsPerLine = 4;
    type10.numberOfLines = 2;
    const struct {
        const char* name;
        Bytes file;
        bool libraryReads;
    } cases[] = {
        {"empty", {}, false},
        {"little-endian TIFF", {'I', 'I', 42, 0, 8, 0, 0, 0}, false},
        {"words to follow", notWholeBlocks.Build(), false},
        {"data type 10", type10.Build(), true},
    };
    const ScratchFolder scratch;
    std::vector<std::string> words = {"--info", "--json"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = scratch / ("case" + std::to_string(i) + ".cot");
        WriteFileBytes(path, cases[i].file);
        words.push_back(path);
    }
    const ToolRun run = RunModuleTool(words);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ingr_image* image = nullptr;
        ingr_error error{};
        // The first two words are options, so the path of case i is at i + 2; the last case, i =
        // 3, is words[5]. The library is asked about the very file the tool was given.
        const ingr_status status = ingr_open_file(words[i + 2].c_str(), nullptr, &image, &error);
        ingr_close(image);
        // This must hold before the wanted text is chosen: error.message is the expected refusal
        // only where the library refuses the file as well.
        ASSERT_EQ(status == INGR_OK, cases[i].libraryReads) << error.message;
        // For files the library refuses, the wanted text is taken from the library at run time, so
        // a reworded message there does not break this test. Only the sentence for data type 10 is
        // spelled out.
        const std::string want = cases[i].libraryReads ? moduleRefusesType10 : error.message;
        EXPECT_EQ(report[i]["refusal"], want);
        EXPECT_EQ(report[i]["status"], "E_FAIL");
    }
}

TEST(ConverterExit, StatusAndMessageOfEachKindOfFailure) {
    const std::string good = Sample("type02-grey.cot").string();
    const ScratchFolder scratch;
    // Status 1 goes with an input that could not be converted, status 2 with a command that cannot
    // be carried out at all, such as an unknown option or a module that does not load. The message
    // is a fragment looked for in standard error, so text around it may change.
    const struct {
        const char* name;
        std::vector<std::string> words;
        int status;
        std::string message;
    } cases[] = {
        {"missing input",
         {scratch / "missing.cot", "-o", scratch.Path().string()},
         1,
         "missing.cot: not converted: file not found"},
        {"folder as input",
         {scratch.Path().string(), "-o", scratch.Path().string()},
         1,
         ": not converted: is a folder, not a file"},
        {"module path names no file",
         {"--module", scratch / "nothing.so", good},
         2,
         "cannot load the module " + scratch / "nothing.so"},
        {"module path names another library",
         {"--module", QZ_GLOBAL_MEMORY_PATH, good, "-o", scratch.Path().string()},
         2,
         "is not the import module: it has no function qzCanReadFileW"},
        {"unknown option", {"--colour", good}, 2, "unknown option --colour"},
        {"no inputs", {"-o", scratch.Path().string()}, 2, "no input files"},
        {"bad job count", {"-j", "0", good}, 2, "-j takes a number"},
        {"unknown format", {"--format", "gif", good}, 2, "unknown format \"gif\""},
        {"extension against --format",
         {good, scratch / "x.png", "--format", "tiff"},
         2,
         "does not match --format"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunModuleTool(c.words);
        EXPECT_EQ(run.exitStatus, c.status) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos)
            << c.name << ": have \"" << run.err << "\", want \"" << c.message << "\"";
    }
    // All cases share one scratch folder, so this single check after the loop covers every one of
    // them. A new case that writes a file there on purpose would break it.
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{}) << "a failure wrote a file";
}

TEST(ConverterExit, HelpListsEveryOptionWithAnExample) {
    const ToolRun run = RunModuleTool({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    // The entries are looked for as plain text in the help; the last one is not an option but the
    // example command line.
    for (const char* option : {"--output-dir", "--format", "--force", "--jobs", "--info", "--json",
                               "--module", "--help", "ingr-convert drawing.cit drawing.png"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(ConverterOutputs, ExistingOutputsAndInputsAreKept) {
    const ScratchFolder scratch;
    const std::string input = Sample("type27-colour.rgb").string();
    const std::string output = scratch / "picture.tif";
    const Bytes placeholder = {'k', 'e', 'e', 'p'};
    WriteFileBytes(output, placeholder);

    // The three runs build on each other: the placeholder must survive this one so that the next
    // can show --force replacing it.
    ToolRun run = RunModuleTool({input, output});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("exists already (--force replaces it)"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(output), placeholder);

    run = RunModuleTool({input, output, "--force"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const ReadOutcome read = ModuleRead(input);
    EXPECT_EQ(ComparePictures(DecodeTiff(output), PictureOfBlock(read.block)), "");

    // An input whose own name is what its output would be is never written over.
    const std::string disguised = scratch / "scan.png";
    // With neither an output name nor a format given, the tool writes a PNG beside the input, so
    // an input called scan.png would be its own output. The name alone causes the clash; the
    // content is still the Intergraph sample. --force does not lift this refusal.
    WriteFileBytes(disguised, ReadFileBytes(input));
    run = RunModuleTool({disguised, "--force"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("is the input itself"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(disguised), ReadFileBytes(input));

    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"picture.tif", "scan.png"}));
}

// A symbolic link of the output's name is an output that exists, whether or not it points
// anywhere: kept without --force; with it the link itself is replaced by the new file, and
// nothing is written where it pointed.
TEST(ConverterOutputs, ALinkOfTheOutputsNameIsReplacedNeverFollowed) {
    const std::string input = Sample("type02-grey.cot").string();
    const DecodedImage want = PictureOfBlock(ModuleRead(input).block);
    const Bytes placeholder = {'k', 'e', 'e', 'p'};
    const struct {
        const char* name;
        bool dangling;  // the link points to a name that does not exist, or to a file
        bool force;
    } cases[] = {
        {"dangling, without --force", true, false},
        {"dangling, with --force", true, true},
        {"to a file, without --force", false, false},
        {"to a file, with --force", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        // The link's target lies in the same scratch folder, so a file written through the link
        // would show up in the checks below.
        const std::filesystem::path pointee = scratch.Path() / "elsewhere.png";
        if (!c.dangling) WriteFileBytes(pointee, placeholder);
        const std::filesystem::path output = scratch.Path() / "picture.png";
        std::filesystem::create_symlink(pointee, output);
        std::vector<std::string> words = {input, output.string()};
        if (c.force) words.push_back("--force");

        const ToolRun run = RunModuleTool(words);
        EXPECT_EQ(run.exitStatus, c.force ? 0 : 1) << run.err;
        if (c.force) {
            // symlink_status looks at the name itself without following it. A plain status would
            // also report a regular file for a link that points to one, and the check would miss a
            // link left in place.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(output)));
            EXPECT_EQ(ComparePictures(DecodePng(ReadFileBytes(output)), want), "");
        } else {
            EXPECT_NE(run.err.find("exists already (--force replaces it)"), std::string::npos)
                << run.err;
            // With an error code, read_symlink returns an empty path when the name is no longer a
            // link, so the comparison fails with a message instead of an exception ending the
            // test.
            std::error_code notALink;
            EXPECT_EQ(std::filesystem::read_symlink(output, notALink), pointee);
        }
        // What the link named is as it was: still missing, or still the placeholder.
        EXPECT_EQ(std::filesystem::exists(pointee), !c.dangling);
        if (!c.dangling) {
            EXPECT_EQ(ReadFileBytes(pointee), placeholder);
        }
        // The output's name, as a link or as a new file, counts for one; the placeholder adds a
        // second when the link is not dangling. Anything beyond that is a leftover.
        EXPECT_EQ(scratch.Names().size(), c.dangling ? 1u : 2u) << "a temporary file was left";
    }
}

// The temporary file beside an output has a short name of its own, so an output whose name
// is as long as the file system allows (255 bytes on most) is written like any other.
TEST(ConverterOutputs, AnOutputNameNearTheLengthLimitIsWritten) {
    const ScratchFolder scratch;
    const std::string input = Sample("type27-colour.rgb").string();
    // 246 letters and the 4 of ".tif" make 250 bytes, only 5 below a limit of 255. A temporary
    // name made by adding more than 5 characters to the output's name would not fit.
    const std::string name = std::string(246, 'n') + ".tif";
    ASSERT_EQ(name.size(), 250u);
    const ToolRun run = RunModuleTool({input, scratch / name});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(
        ComparePictures(DecodeTiff(scratch.Path() / name), PictureOfBlock(ModuleRead(input).block)),
        "");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{name});
}

TEST(ConverterOutputs, TwoInputsOfOneNameDoNotOverwriteEachOther) {
    const ScratchFolder a;
    const ScratchFolder b;
    const ScratchFolder out;
    WriteFileBytes(a / "scan.cot", ReadFileBytes(Sample("type02-grey.cot")));
    WriteFileBytes(b / "scan.cot", ReadFileBytes(Sample("type09-runlength.cot")));
    // Both inputs would become scan.bmp in the one output folder. The first named gets it and the
    // second is refused with a message, so the run ends with status 1 although one file was
    // converted.
    const ToolRun run =
        RunModuleTool({a / "scan.cot", b / "scan.cot", "-o", out.Path().string(), "-f", "bmp"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(b / "scan.cot" + ": not converted: its output"), std::string::npos)
        << run.err;
    // BMP makes this check simple: the expected size is the 14-byte file header plus the block of
    // the first input, with no compression to allow for.
    EXPECT_EQ(ReadFileBytes(out / "scan.bmp").size(), 14 + ModuleRead(a / "scan.cot").block.size());
}

TEST(ConverterBatch, ParallelReadsGiveTheSameFilesAsSerialOnes) {
    const ScratchFolder inputs;
    std::vector<std::string> words;
    for (int copy = 0; copy < 4; ++copy) {
        for (const auto& sample : BundledSamples()) {
            // The copy number in front keeps the outputs of the four copies apart, as in
            // 0-type02-grey and 1-type02-grey. Without it they would claim the same output name
            // and be refused.
            const std::string name = std::to_string(copy) + "-" + sample.filename().string();
            WriteFileBytes(inputs.Path() / name, ReadFileBytes(sample));
            words.push_back(inputs / name);
        }
    }
    const ScratchFolder serial;
    const ScratchFolder parallel;
    const ToolRun one = RunModuleTool(With(words, {"-o", serial.Path().string(), "-j", "1"}));
    const ToolRun eight = RunModuleTool(With(words, {"-o", parallel.Path().string(), "-j", "8"}));
    // The statuses are compared with each other, not with 0, because the bundled samples include
    // files the module refuses.
    EXPECT_EQ(one.exitStatus, eight.exitStatus);
    // The loop below looks up each serial name in the parallel folder, so a difference in names
    // has to stop the test here.
    ASSERT_EQ(serial.Names(), parallel.Names());
    // Two empty folders would also be equal, so this keeps the test from passing when nothing was
    // converted.
    EXPECT_FALSE(serial.Names().empty());
    for (const std::string& name : serial.Names()) {
        EXPECT_EQ(ReadFileBytes(serial / name), ReadFileBytes(parallel / name)) << name;
    }
}

}  // namespace

}  // namespace qztest
