// The built module as a host meets it: exactly three exports, loaded by path at run time,
// with the image block freed through the global memory functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "qzrdINGR/qzrdINGR.h"

namespace {

// Runs nm on the library and keeps the text before the first space of each output line, which in
// the posix format is the symbol's name. Imported symbols are left out by --defined-only. If the
// command cannot be started the set is empty, and the comparison in the test then fails.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    const std::string command = std::string(QZ_NM) + " -D --defined-only --format=posix " + library;
    std::set<std::string> symbols;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        std::string entry(line.data());
        symbols.insert(entry.substr(0, entry.find(' ')));
    }
    pclose(pipe);
    return symbols;
}

TEST(Module, ExportsExactlyTheThreeEntryPoints) {
    const std::set<std::string> symbols = DefinedDynamicSymbols(QZ_MODULE_PATH);
    // Compares whole sets, so an extra export fails the test just as a missing one does.
    EXPECT_EQ(symbols, (std::set<std::string>{"qzCanReadFileW", "qzCanSave", "qzReadImageW"}));
}

// The function types come from the header through decltype, which does not evaluate the names, so
// the fixture itself needs no link to the module.
class LoadedModule : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the module's functions at load, so an unresolved one fails here and
        // not at a later call. RTLD_LOCAL keeps its symbols out of later lookups.
        handle_ = dlopen(QZ_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        canRead_ = reinterpret_cast<decltype(&qzCanReadFileW)>(dlsym(handle_, "qzCanReadFileW"));
        canSave_ = reinterpret_cast<decltype(&qzCanSave)>(dlsym(handle_, "qzCanSave"));
        read_ = reinterpret_cast<decltype(&qzReadImageW)>(dlsym(handle_, "qzReadImageW"));
        ASSERT_NE(canRead_, nullptr);
        ASSERT_NE(canSave_, nullptr);
        ASSERT_NE(read_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        if (handle_ != nullptr) dlclose(handle_);
    }

    void* handle_ = nullptr;
    decltype(&qzCanReadFileW) canRead_ = nullptr;
    decltype(&qzCanSave) canSave_ = nullptr;
    decltype(&qzReadImageW) read_ = nullptr;
};

TEST_F(LoadedModule, ReadsAFileAndHandsOverAnUnlockedBlock) {
    // A 2 x 1 type 2 image behind a one-block header.
    std::string file(512, '\0');
    file[0] = 0x08;
    file[1] = 0x09;
    // 0xFE is 254 words after the first four bytes, so the data starts at 2 * 254 + 4 = 512, right
    // behind the header.
    file[2] = static_cast<char>(0xFE);
    file[4] = 2;
    file[184] = 2;
    file[188] = 1;
    // 0xFED4 as a signed 16-bit value is -300. The module is expected to hand it back as 300 in
    // both directions.
    file[192] = static_cast<char>(0xD4);  // -300
    file[193] = static_cast<char>(0xFE);
    file += "\x11\x22";
    const std::string path = testing::TempDir() + "qz_module_test.cot";
    // The stream is a temporary, so the file is flushed and closed before the module opens it.
    std::ofstream(path, std::ios::binary) << file;
    const std::u16string path16(path.begin(), path.end());

    EXPECT_EQ(canSave_(), 0);
    EXPECT_EQ(canRead_(path16.c_str()), 1);
    HGLOBAL bitmap = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
    ASSERT_EQ(read_(path16.c_str(), &bitmap, &x, &y, description), S_OK);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(std::u16string(description), u"Intergraph Type 2");
    // 40 bytes of header and 256 palette entries of 4 bytes make 1064; the row of 2 pixels is
    // padded to 4.
    EXPECT_EQ(GlobalSize(bitmap), 1064u + 4u);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(bitmap));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[1064], 0x11);
    EXPECT_EQ(bytes[1065], 0x22);
    // GlobalUnlock returns 0 once the count reaches zero, so a lock left by the module would show
    // as another value.
    EXPECT_EQ(GlobalUnlock(bitmap), 0) << "the block came back locked";
    EXPECT_EQ(GlobalFree(bitmap), nullptr);
    std::remove(path.c_str());

    EXPECT_EQ(read_(u"/nonexistent/file.cot", &bitmap, &x, &y, description), E_FAIL);
}

}  // namespace
