// ingr-convert where the system says no: memory running out for one file of a batch,
// inputs that are not regular files (a FIFO would block an open for ever), and a standard
// output that takes nothing. Each failure must be that file's or that run's exit status 1
// with a message, never an abort or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "DecodedImage.h"
#include "IngrFileBuilder.h"
#include "ToolRunner.h"

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow
// memory, so a tool built with them cannot start under an address-space limit at all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QZ_SANITIZER_RESERVES_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QZ_SANITIZER_RESERVES_ADDRESS_SPACE 1
#endif
#endif

namespace qztest {

namespace {

std::filesystem::path Sample(const std::string& name) {
    return std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
}

// A 512-byte header of a 32768 x 32768 grey image with no data after it: the module reads
// it as a blank picture in a 1 GiB block (plus header and palette).
Bytes GiantGreyHeader() {
    IngrFileBuilder builder;
    builder.wordsToFollow = 0x00FE;  // one header block, nothing after it
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = 32768;
    builder.numberOfLines = 32768;
    return builder.Build();
}

// The block of the giant image is 1 GiB; the tool itself, its libraries and a second
// thread need about 150 MB more. Between the two the block fits only when nothing copies
// it; below the block the module cannot allocate it at all.
constexpr unsigned long roomForTheBlockKb = 1800000;
constexpr unsigned long noRoomForTheBlockKb = 600000;

struct MemoryCase {
    const char* name;
    unsigned long addressSpaceKb;
    std::string format;  // of a conversion; empty for --info --json
    bool giantDone;      // the giant file is read or converted
};

// The giant file beside a small good one, two at a time: the good one is always done, the
// giant one when its block fits, and a file that does not fit fails alone.
TEST(ConverterLimits, MemoryRunningOutFailsOnlyThatFile) {
#ifdef QZ_SANITIZER_RESERVES_ADDRESS_SPACE
    GTEST_SKIP() << "this sanitizer build reserves more address space than any limit allows";
#endif
    const MemoryCase cases[] = {
        {"--info, room for the block", roomForTheBlockKb, "", true},
        {"--info, no room for the block", noRoomForTheBlockKb, "", false},
        {"TIFF, room for the block", roomForTheBlockKb, "tiff", true},
        {"PNG, no room for the block", noRoomForTheBlockKb, "png", false},
    };
    const ScratchFolder inputs;
    const std::string giant = inputs / "giant.cot";
    const std::string good = inputs / "good.cot";
    WriteFileBytes(giant, GiantGreyHeader());
    WriteFileBytes(good, ReadFileBytes(Sample("type02-grey.cot")));
    const DecodedImage goodPicture =
        PictureOfBlock(ReadPath(std::filesystem::path(good).u16string()).block);
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder out;
        std::vector<std::string> words = {giant, good, "-j", "2"};
        if (c.format.empty()) {
            words.insert(words.end(), {"--info", "--json"});
        } else {
            words.insert(words.end(), {"-o", out.Path().string(), "--format", c.format});
        }
        RunConditions limited;
        limited.addressSpaceKb = c.addressSpaceKb;
        const ToolRun run = RunModuleTool(words, limited);
        EXPECT_EQ(run.exitStatus, c.giantDone ? 0 : 1) << run.err;
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        if (c.format.empty()) {
            const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
            ASSERT_TRUE(report.is_array() && report.size() == 2) << run.out;
            EXPECT_EQ(report[1]["status"], "S_OK");
            if (c.giantDone) {
                EXPECT_EQ(report[0]["width"], 32768);
                EXPECT_EQ(report[0]["height"], 32768);
            } else {
                EXPECT_EQ(report[0]["status"], "E_OUTOFMEMORY");
                EXPECT_EQ(report[0]["refusal"], "there is not enough memory to read the image");
            }
            continue;
        }
        const std::string extension = c.format == "tiff" ? ".tif" : "." + c.format;
        std::vector<std::string> want = {"good" + extension};
        if (c.giantDone) want.insert(want.begin(), "giant" + extension);
        EXPECT_EQ(out.Names(), want);
        const std::filesystem::path goodOutput = out.Path() / ("good" + extension);
        EXPECT_EQ(ComparePictures(c.format == "tiff" ? DecodeTiff(goodOutput)
                                                     : DecodePng(ReadFileBytes(goodOutput)),
                                  goodPicture),
                  "");
        if (!c.giantDone) {
            EXPECT_NE(run.err.find(giant + ": not converted: there is not enough memory"),
                      std::string::npos)
                << run.err;
        }
    }
}

// A FIFO with no writer blocks a plain open for ever, and /dev/zero never ends: both are
// refused at once, by --info (which also reads the header itself), by a conversion, and as
// the module to load. The watchdog turns a hang into a failure of this test.
TEST(ConverterLimits, WhatIsNotARegularFileIsRefusedAtOnce) {
    const ScratchFolder scratch;
    const std::string fifo = scratch / "waiting.cit";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = scratch / "out";
    const std::string good = Sample("type02-grey.cot").string();
    const struct {
        const char* name;
        std::vector<std::string> words;
        bool info;  // the refusal is in the report, not in a message
        int status;
    } cases[] = {
        {"FIFO, --info", {"--info", fifo}, true, 1},
        {"FIFO, --info --json", {"--info", "--json", fifo}, true, 1},
        {"FIFO, conversion", {fifo, "-o", out}, false, 1},
        {"device, --info", {"--info", "/dev/zero"}, true, 1},
        {"device, conversion", {"/dev/zero", "-o", out, "--format", "bmp"}, false, 1},
        {"FIFO as the module", {"--module", fifo, good, "-o", out}, false, 2},
    };
    RunConditions watched;
    watched.watchdogSeconds = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunModuleTool(c.words, watched);
        ASSERT_NE(run.exitStatus, 124) << "the tool hung";
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        const std::string& said = c.info ? run.out : run.err;
        EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    }
    // Nothing converted, so not even the -o folder was made.
    EXPECT_FALSE(std::filesystem::exists(out)) << "a refused input gave an output";
}

TEST(ConverterLimits, StandardOutputThatTakesNothingIsAFailure) {
    const std::string good = Sample("type02-grey.cot").string();
    RunConditions full;
    full.standardOutput = "/dev/full";
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--info", good}, {"--info", "--json", good}, {"--help"}}) {
        SCOPED_TRACE(words.size() > 1 ? words[0] + " " + words[1] : words[0]);
        const ToolRun run = RunModuleTool(words, full);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace

}  // namespace qztest
