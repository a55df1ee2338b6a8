// The bundled samples through the library: each reads whole, between them they hold every
// data type it reads, and the refused one is refused for its JPEG CMYK tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "LibraryHelpers.h"

namespace {

TEST(BundledSamples, EachReadsCleanAndTheRefusedOneSaysWhy) {
    std::set<std::uint32_t> types;
    int refused = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QZ_SOURCE_DIR) / "samples")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "README.md") continue;
        SCOPED_TRACE(name);
        ingr_error error{};
        const ingrtest::Image image = ingrtest::OpenPath(entry.path(), &error);
        if (name.starts_with("refused-")) {
            ++refused;
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(error.status, INGR_UNSUPPORTED_TYPE);
            EXPECT_EQ(error.data_type, 32u);
            EXPECT_NE(std::string(error.message).find("JPEG CMYK"), std::string::npos)
                << error.message;
            continue;
        }
#if !defined(QZ_HAVE_JPEG)
        if (name.find("-jpeg-") != std::string::npos) {
            EXPECT_EQ(image, nullptr);
            EXPECT_STREQ(error.message + std::strlen(error.message) - 30,
                         "this build has no JPEG decoder");
            continue;
        }
#endif
        ASSERT_NE(image, nullptr) << error.message;
        ingr_info info{};
        ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
        types.insert(info.data_type);
        types.insert(info.tile_type);
        ASSERT_FALSE(ingrtest::ReadImage(image.get()).bytes.empty());
        ingr_damage damage{};
        ASSERT_EQ(ingr_get_damage(image.get(), &damage), INGR_OK);
        EXPECT_EQ(damage.kind, INGR_DAMAGE_NONE) << damage.description;
        EXPECT_EQ(damage.lines_decoded, info.height);
        EXPECT_EQ(damage.lines_read, info.height);
    }
    EXPECT_EQ(refused, 1);
#if defined(QZ_HAVE_JPEG)
    EXPECT_EQ(types, (std::set<std::uint32_t>{2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29, 30, 31, 65}));
#else
    EXPECT_EQ(types, (std::set<std::uint32_t>{2, 3, 4, 5, 6, 9, 10, 24, 27, 28, 29, 65}));
#endif
}

// samples/README.md tells the truth about each sample: a resolution it names is the one
// the file holds, and a sample stores its lines as rows from the top (orientation 4) unless
// its name says it shows another orientation.
TEST(BundledSamples, TheReadmeRowsSayWhatTheFilesHold) {
    const std::filesystem::path folder = std::filesystem::path(QZ_SOURCE_DIR) / "samples";
    std::ifstream readme(folder / "README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string rows = text.str();
    const std::regex row(R"(\| ([^ |]+) \| ([^\n]*) \|\n)");
    const std::regex dpi(R"((\d+) dpi)");
    int checked = 0;
    for (std::sregex_iterator it(rows.begin(), rows.end(), row), end; it != end; ++it) {
        const std::string name = (*it)[1];
        const std::string shows = (*it)[2];
        if (name == "file" || name.starts_with("refused-") || name.starts_with("---")) continue;
        SCOPED_TRACE(name);
        ingr_error error{};
        const ingrtest::Image image = ingrtest::OpenPath(folder / name, &error);
        ASSERT_NE(image, nullptr) << error.message;
        ingr_info info{};
        ASSERT_EQ(ingr_get_info(image.get(), &info), INGR_OK);
        std::smatch given;
        // The filter module's own reading of a missing resolution is named as the module's.
        if (std::regex_search(shows, given, dpi) &&
            shows.find("filter module") == std::string::npos) {
            EXPECT_EQ(info.dpi, std::stod(given[1])) << shows;
        }
        const bool showsOrientation = name.find("rotated") != std::string::npos ||
                                      name.find("bottom-first") != std::string::npos;
        if (showsOrientation) {
            EXPECT_NE(info.orientation, 4) << "its name says it shows another orientation";
            EXPECT_NE(shows.find("orientation " + std::to_string(info.orientation)),
                      std::string::npos)
                << shows;
        } else {
            EXPECT_EQ(info.orientation, 4);
        }
        ++checked;
    }
    EXPECT_GE(checked, 19);
}

}  // namespace
