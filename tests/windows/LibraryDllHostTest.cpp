// ingr.dll as a Windows host meets it: loaded with LoadLibraryW from the host's own folder,
// its functions found by name, files named by UTF-16 paths with characters outside ASCII
// (one outside the Basic Multilingual Plane, as a surrogate pair) and by the same paths in
// UTF-8. The host links nothing of the library: every call goes through GetProcAddress.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IngrFileBuilder.h"
#include "WindowsHost.h"
#include "ingr/ingr.h"

namespace {

using qztest::Bytes;
using qzwindows::AsFunction;
using qzwindows::HostFolder;
using qzwindows::WriteWholeFile;

std::string Utf8(const std::wstring& text) {
    // The length -1 makes both calls include the terminating null, so size counts it and the text
    // is converted whole.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    // Drops the null that the conversion wrote, which would otherwise count as a character of the
    // string.
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

// A 3 x 2 grey image stored bottom line first: stored rows {1, 2, 3} and {4, 5, 6}.
Bytes SmallBottomFirstFile() {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = 3;
    builder.numberOfLines = 2;
    builder.scanlineOrientation = 6;
    builder.data = {1, 2, 3, 4, 5, 6};
    return builder.Build();
}
const Bytes storedPixels = {1, 2, 3, 4, 5, 6};
// The same two rows with the last stored one first, which is what an upright read of a
// bottom-first image must return.
const Bytes uprightPixels = {4, 5, 6, 1, 2, 3};

// Loads the DLL afresh for each test and resolves the exports into typed pointers, which the test
// bodies call in place of the functions themselves. A failed load or lookup is a fatal failure in
// SetUp, so GoogleTest skips the test body but still runs TearDown.
class LoadedLibrary : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW((HostFolder() + L"ingr.dll").c_str());
        ASSERT_NE(module_, nullptr) << "LoadLibraryW failed, error " << GetLastError();
        Find(openWide_, "ingr_open_file_w");
        Find(openWideWithAllocator_, "ingr_open_file_w_ex");
        Find(openUtf8_, "ingr_open_file");
        Find(close_, "ingr_close");
        Find(getInfo_, "ingr_get_info");
        Find(readImage_, "ingr_read_image");
        Find(version_, "ingr_version");
        Find(defaultPicture_, "ingr_default_picture");
        Find(createWide_, "ingr_create_file_w");
        Find(createWideWithAllocator_, "ingr_create_file_w_ex");
        Find(createUtf8_, "ingr_create_file");
        Find(writeRows_, "ingr_write_rows");
        Find(finish_, "ingr_finish");
    }
    void TearDown() override {
        // TearDown also runs after a failed load, when there is no module to free. Handles must be
        // closed before this point, since the function pointers may lead nowhere once the DLL is
        // unloaded.
        if (module_ != nullptr) {
            EXPECT_NE(FreeLibrary(module_), 0);
        }
    }

    // Function is deduced from the field passed in, so the cast matches the declared prototype.
    // The assertion leaves only this helper: SetUp goes on with the other names, and every missing
    // export is reported in one run.
    template <class Function>
    void Find(Function& function, const char* name) {
        function = AsFunction<Function>(GetProcAddress(module_, name));
        ASSERT_NE(function, nullptr) << name;
    }

    // The image of an open handle, read with `flags`, closed afterwards.
    Bytes ReadAndClose(ingr_image* image, unsigned flags) const {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void, and so that
        // the handle is closed even when a call fails.
        ingr_info info{};
        EXPECT_EQ(getInfo_(image, &info), INGR_OK);
        // One byte per pixel with rows packed at info.width, which fits the 8-bit grey images used
        // here. The 0xA5 filler differs from the expected values 1 to 6, so a pixel left unwritten
        // shows up in the comparison.
        Bytes pixels(std::size_t{info.width} * info.height, 0xA5);
        ingr_error error{};
        EXPECT_EQ(readImage_(image, pixels.data(), info.width, flags, &error), INGR_OK)
            << error.message;
        close_(image);
        return pixels;
    }

    HMODULE module_ = nullptr;
    // decltype does not evaluate its operand, so the header supplies the exact function types
    // without the host needing to link the symbols.
    decltype(&ingr_open_file_w) openWide_ = nullptr;
    decltype(&ingr_open_file_w_ex) openWideWithAllocator_ = nullptr;
    decltype(&ingr_open_file) openUtf8_ = nullptr;
    decltype(&ingr_close) close_ = nullptr;
    decltype(&ingr_get_info) getInfo_ = nullptr;
    decltype(&ingr_read_image) readImage_ = nullptr;
    decltype(&ingr_version) version_ = nullptr;
    decltype(&ingr_default_picture) defaultPicture_ = nullptr;
    decltype(&ingr_create_file_w) createWide_ = nullptr;
    decltype(&ingr_create_file_w_ex) createWideWithAllocator_ = nullptr;
    decltype(&ingr_create_file) createUtf8_ = nullptr;
    decltype(&ingr_write_rows) writeRows_ = nullptr;
    decltype(&ingr_finish) finish_ = nullptr;
};

// Opens one file by both kinds of path. The UTF-16 handle is read in stored order and the UTF-8
// handle upright, so the two reads also cover both row orders.
TEST_F(LoadedLibrary, OpensAndReadsAFileNamedOutsideAsciiInUtf16AndUtf8) {
    qzwindows::NonAsciiFolder folder(L"ingr");
    ASSERT_TRUE(folder.Created());
    const std::wstring path =
        folder.Add(L"Zeichnung \u00e4\u20ac\U0001F5FA.cot", SmallBottomFirstFile());

    ingr_image* image = nullptr;
    ingr_error error{};
    ASSERT_EQ(openWide_(path.c_str(), nullptr, &image, &error), INGR_OK) << error.message;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(error.message[0], '\0');
    ingr_info info{};
    ASSERT_EQ(getInfo_(image, &info), INGR_OK);
    EXPECT_EQ(info.data_type, 2u);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.orientation, 6u);
    // ReadAndClose ends the handle's life, so image must not be used again until the next open
    // fills it.
    EXPECT_EQ(ReadAndClose(image, 0), storedPixels);

    // The same name in UTF-8 names the same file.
    image = nullptr;
    ASSERT_EQ(openUtf8_(Utf8(path).c_str(), nullptr, &image, &error), INGR_OK) << error.message;
    EXPECT_EQ(ReadAndClose(image, INGR_READ_UPRIGHT), uprightPixels);
}

// Tries each bad path through both open functions and expects the same status from the return
// value and the error record, along with a message.
TEST_F(LoadedLibrary, RefusesPathsThatNameNoRegularFile) {
    qzwindows::NonAsciiFolder folder(L"ingr");
    ASSERT_TRUE(folder.Created());
    folder.Add(L"Zeichnung \u00e4.cot", SmallBottomFirstFile());
    const struct {
        std::wstring path;
        ingr_status status;
    } cases[] = {
        // The same name in another normalisation form (a + combining diaeresis) is another file.
        {folder.Path() + L"Zeichnung a\u0308.cot", INGR_CANNOT_OPEN},
        {folder.Path() + L"missing\U0001F5FA.cot", INGR_CANNOT_OPEN},
        {folder.Path(), INGR_NOT_REGULAR_FILE},
    };
    for (const auto& c : cases) {
        for (const bool wide : {true, false}) {
            // A non-null start value that is never dereferenced: finding nullptr afterwards proves
            // that the failed open cleared the handle itself.
            ingr_image* image = reinterpret_cast<ingr_image*>(static_cast<ULONG_PTR>(0x5EED));
            ingr_error error{};
            const ingr_status status =
                wide ? openWide_(c.path.c_str(), nullptr, &image, &error)
                     : openUtf8_(Utf8(c.path).c_str(), nullptr, &image, &error);
            EXPECT_EQ(status, c.status) << Utf8(c.path) << (wide ? " in UTF-16" : " in UTF-8");
            EXPECT_EQ(error.status, c.status);
            EXPECT_NE(error.message[0], '\0');
            EXPECT_EQ(image, nullptr);
        }
    }
}

// Files written under names outside ASCII, in UTF-16 and UTF-8, appear whole and replace
// what was there; the folder holds nothing else afterwards.
TEST_F(LoadedLibrary, WritesFilesNamedOutsideAsciiInUtf16AndUtf8) {
    qzwindows::NonAsciiFolder folder(L"ingr");
    ASSERT_TRUE(folder.Created());
    // Three bytes of other content occupy the name first, so the first pass has to replace an
    // existing file, and the second pass replaces the output of the first.
    const std::wstring path = folder.Add(L"Karte \u00e4\u20ac\U0001F5FA.cot", Bytes{1, 2, 3});
    ingr_picture picture;
    // The defaults come first, as filling them in later could overwrite the size and orientation
    // set below.
    defaultPicture_(&picture);
    picture.width = 3;
    picture.height = 2;
    picture.orientation = 6;
    for (const bool wide : {true, false}) {
        ingr_writer* writer = nullptr;
        ingr_error error{};
        const ingr_status created = wide ? createWide_(path.c_str(), &picture, &writer, &error)
                                         : createUtf8_(Utf8(path).c_str(), &picture, &writer, &error);
        ASSERT_EQ(created, INGR_OK) << error.message;
        // Two rows, 3 bytes apart, with flags 0. The rows go in as stored, bottom line first, so
        // the upright read below returns them swapped.
        ASSERT_EQ(writeRows_(writer, 2, storedPixels.data(), 3, 0, &error), INGR_OK);
        ASSERT_EQ(finish_(writer, &error), INGR_OK) << error.message;
        ingr_image* image = nullptr;
        ASSERT_EQ(openWide_(path.c_str(), nullptr, &image, &error), INGR_OK) << error.message;
        EXPECT_EQ(ReadAndClose(image, INGR_READ_UPRIGHT), uprightPixels);
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder.Path() + L"*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    // FindFirstFileW has already filled in the first entry, hence the test at the end of the loop.
    // The entries "." and ".." are directories and are not counted, so a total of 1 means that no
    // extra file was left beside the picture.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++files;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(files, 1);
}

// Blocks obtained and given back through an ingr_allocator, counted.
struct CountedBlocks {
    // Atomic, so that the counts stay right even if the callbacks run on several threads at once.
    std::atomic<long> obtained{0};
    std::atomic<long> live{0};
    // The context points back at this object, which must therefore stay in place and outlive every
    // handle or writer using the allocator. The atomic members already rule out copying.
    ingr_allocator allocator{this, &Allocate, &Release};

    static void* Allocate(void* context, size_t size) {
        auto& self = *static_cast<CountedBlocks*>(context);
        void* block = std::malloc(size);
        // Only blocks really handed out are counted. Release ignores null in the same way, so a
        // failed allocation leaves live balanced.
        if (block != nullptr) {
            ++self.obtained;
            ++self.live;
        }
        return block;
    }
    static void Release(void* context, void* memory, size_t) {
        if (memory == nullptr) return;
        --static_cast<CountedBlocks*>(context)->live;
        std::free(memory);
    }
};

// The UTF-16 opens and creates with an allocator take the handle's and the writer's memory
// from it, and give all of it back by ingr_close and ingr_finish.
TEST_F(LoadedLibrary, Utf16PathsWithAnAllocator) {
    qzwindows::NonAsciiFolder folder(L"ingr");
    ASSERT_TRUE(folder.Created());
    const std::wstring path = folder.Add(L"Karte \u00e4\U0001F5FA.cot", SmallBottomFirstFile());
    CountedBlocks reading;
    ingr_image* image = nullptr;
    ingr_error error{};
    ASSERT_EQ(openWideWithAllocator_(path.c_str(), nullptr, &reading.allocator, &image, &error),
              INGR_OK)
        << error.message;
    EXPECT_EQ(ReadAndClose(image, 0), storedPixels);
    // Without this check, a library that ignored the allocator would pass too, since live would be
    // 0 from start to finish. Both counts are read after the close, when all blocks must be back.
    EXPECT_GT(reading.obtained.load(), 0);
    EXPECT_EQ(reading.live.load(), 0);

    CountedBlocks writing;
    ingr_picture picture;
    defaultPicture_(&picture);
    picture.width = 3;
    picture.height = 2;
    picture.orientation = 6;
    ingr_writer* writer = nullptr;
    ASSERT_EQ(createWideWithAllocator_(path.c_str(), &picture, &writing.allocator, &writer, &error),
              INGR_OK)
        << error.message;
    // The rows are the reverse of those in the file being replaced, so the final stored-order read
    // can tell the new file from the old one: 4, 5, 6 comes first instead of 1, 2, 3.
    ASSERT_EQ(writeRows_(writer, 2, uprightPixels.data(), 3, 0, &error), INGR_OK);
    ASSERT_EQ(finish_(writer, &error), INGR_OK) << error.message;
    EXPECT_GT(writing.obtained.load(), 0);
    EXPECT_EQ(writing.live.load(), 0);
    image = nullptr;
    ASSERT_EQ(openWide_(path.c_str(), nullptr, &image, &error), INGR_OK) << error.message;
    EXPECT_EQ(ReadAndClose(image, 0), uprightPixels);
}

// Compares the text returned by the loaded DLL with the header this host was compiled against, so
// a DLL with a different version text fails here.
TEST_F(LoadedLibrary, VersionIsTheProjectVersion) {
    EXPECT_STREQ(version_(), INGR_VERSION_TEXT);
}

}  // namespace
