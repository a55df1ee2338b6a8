// qzrdINGR.dll as a Windows host meets it: loaded with LoadLibraryW from the host's own
// folder, its exports found by name and by ordinal, files named by UTF-16 paths with
// characters outside ASCII (one outside the Basic Multilingual Plane, as a surrogate pair),
// image blocks that the host locks, sizes and frees with the system's global memory
// functions, and a version resource. The host links nothing of the module: every call goes
// through GetProcAddress.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "IngrFileBuilder.h"
#include "WindowsHost.h"
#include "qzrdINGR/qzrdINGR.h"

namespace {

using qztest::Bytes;
using qzwindows::AsFunction;
using qzwindows::HostFolder;
using qzwindows::WriteWholeFile;
using CanReadFunction = decltype(&qzCanReadFileW);
using CanSaveFunction = decltype(&qzCanSave);
using ReadFunction = decltype(&qzReadImageW);

// GetProcAddress takes an ordinal in place of a name when the pointer's value fits in its low 16
// bits, so the number itself is cast and no string is read.
LPCSTR Ordinal(unsigned ordinal) {
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal));
}

// A 3 x 2 grey image at 300 dpi: rows {1, 2, 3} and {4, 5, 6}.
Bytes SmallType2File() {
    qztest::IngrFileBuilder builder;
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = 3;
    builder.numberOfLines = 2;
    // The negative value is a count of dots per inch; the read test expects it back as a
    // resolution of +300.
    builder.deviceResolution = -300;
    builder.data = {1, 2, 3, 4, 5, 6};
    return builder.Build();
}
// Its block: 40-byte header, 256 palette entries, then the rows bottom-up, 4 bytes each.
constexpr std::size_t smallType2Pixels = 40 + 256 * 4;
// Each 3-byte row is padded with one zero to a multiple of 4, and the lower image line comes
// first.
const Bytes smallType2Rows = {4, 5, 6, 0, 1, 2, 3, 0};

// Result variables of one read. The resolutions start at -1, so a successful read that left them
// unwritten would fail the checks for 300.
struct Read {
    QzStatus status = 0;
    HGLOBAL bitmap = nullptr;
    std::int32_t xResolution = -1;
    std::int32_t yResolution = -1;
    wchar_t description[QZ_DESCRIPTION_LENGTH] = {};
};

// Loads the DLL afresh for each test and looks up its functions by ordinal. The function types
// come from decltype of the header's declarations, which is not evaluated and so needs no import
// library.
class LoadedDll : public testing::Test {
protected:
    void SetUp() override {
        // LoadLibraryW fails (ERROR_DLL_INIT_FAILED) unless DllMain answers TRUE.
        module_ = LoadLibraryW((HostFolder() + L"qzrdINGR.dll").c_str());
        ASSERT_NE(module_, nullptr) << "LoadLibraryW failed, error " << GetLastError();
        canRead_ = AsFunction<CanReadFunction>(GetProcAddress(module_, Ordinal(1)));
        canSave_ = AsFunction<CanSaveFunction>(GetProcAddress(module_, Ordinal(2)));
        read_ = AsFunction<ReadFunction>(GetProcAddress(module_, Ordinal(3)));
        ASSERT_NE(canRead_, nullptr);
        ASSERT_NE(canSave_, nullptr);
        ASSERT_NE(read_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when the module may not have been
        // loaded.
        if (module_ != nullptr) {
            EXPECT_NE(FreeLibrary(module_), 0);
        }
    }

    Read ReadImage(const std::wstring& path) const {
        Read result;
        result.status = read_(path.c_str(), &result.bitmap, &result.xResolution,
                              &result.yResolution, result.description);
        return result;
    }

    // Locks, copies and frees the block as a host does; checks that it came unlocked.
    static Bytes TakeBlock(HGLOBAL bitmap) {
        const SIZE_T size = GlobalSize(bitmap);
        const auto* address = static_cast<const std::uint8_t*>(GlobalLock(bitmap));
        EXPECT_NE(address, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so a failed lock gives an
        // empty block, which the caller's size check then reports.
        if (address == nullptr) return {};
        // Copied before the unlock and the free, after which the address is no longer valid.
        Bytes block(address, address + size);
        EXPECT_EQ(GlobalUnlock(bitmap), FALSE) << "the block was handed over locked";
        // GlobalUnlock returns 0 both when the last lock is gone and when it fails; only the error
        // code tells the two apart.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
        // GlobalFree returns null on success and the handle itself on failure.
        EXPECT_EQ(GlobalFree(bitmap), nullptr);
        return block;
    }

    HMODULE module_ = nullptr;
    CanReadFunction canRead_ = nullptr;
    CanSaveFunction canSave_ = nullptr;
    ReadFunction read_ = nullptr;
};

TEST_F(LoadedDll, ExportsTheThreeFunctionsByNameAndByOrdinal) {
    const struct {
        const char* name;
        unsigned ordinal;
    } exports[] = {{"qzCanReadFileW", 1}, {"qzCanSave", 2}, {"qzReadImageW", 3}};
    for (const auto& entry : exports) {
        const FARPROC byName = GetProcAddress(module_, entry.name);
        EXPECT_NE(byName, nullptr) << entry.name;
        // Both lookups must give the same address, so a changed export order fails here even if
        // each name still exists.
        EXPECT_EQ(byName, GetProcAddress(module_, Ordinal(entry.ordinal))) << entry.name;
    }
    EXPECT_EQ(GetProcAddress(module_, Ordinal(4)), nullptr);
    // The loader reaches DllMain through the image's entry point, so it needs no export.
    EXPECT_EQ(GetProcAddress(module_, "DllMain"), nullptr);
    EXPECT_EQ(canSave_(), 0);
}

TEST_F(LoadedDll, ReadsAFileNamedWithCharactersOutsideAscii) {
    qzwindows::NonAsciiFolder folder(L"qz");
    ASSERT_TRUE(folder.Created());
    // The last character before the extension takes two wchar_t units, D83D DDFA, so the path has
    // to pass through as UTF-16 without loss.
    const std::wstring path = folder.Add(L"Zeichnung \u00e4\u20ac\U0001F5FA.cot", SmallType2File());

    EXPECT_EQ(canRead_(path.c_str()), 1);
    Read result = ReadImage(path);
    ASSERT_EQ(result.status, S_OK);
    EXPECT_EQ(result.xResolution, 300);
    EXPECT_EQ(result.yResolution, 300);
    EXPECT_EQ(std::wstring(result.description), L"Intergraph Type 2");
    const Bytes block = TakeBlock(result.bitmap);
    // 1064 bytes of header and palette plus 8 bytes of rows make 1072. This has to be fatal, since
    // the next line steps 1064 bytes into the block.
    ASSERT_EQ(block.size(), smallType2Pixels + smallType2Rows.size());
    EXPECT_EQ(Bytes(block.begin() + smallType2Pixels, block.end()), smallType2Rows);
}

TEST_F(LoadedDll, RefusesPathsThatNameNoFileAndLeavesTheResults) {
    qzwindows::NonAsciiFolder folder(L"qz");
    ASSERT_TRUE(folder.Created());
    folder.Add(L"Zeichnung \u00e4.cot", SmallType2File());
    // The same name in another normalisation form (a + combining diaeresis) is another file.
    const std::wstring paths[] = {folder.Path() + L"Zeichnung a\u0308.cot", folder.Path(),
                                  folder.Path() + L"missing\U0001F5FA.cot", L""};
    for (const std::wstring& path : paths) {
        EXPECT_EQ(canRead_(path.c_str()), 0);
        Read result;
        // A recognisable value that is only compared, never used as a handle; any write to it by
        // the failing read would show.
        result.bitmap = reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(0x5EED));
        std::fill(std::begin(result.description), std::end(result.description), L'#');
        const Read before = result;
        // Called directly, because ReadImage starts from a fresh Read and would lose the preset
        // values.
        result.status = read_(path.c_str(), &result.bitmap, &result.xResolution,
                              &result.yResolution, result.description);
        EXPECT_EQ(result.status, E_FAIL);
        EXPECT_EQ(result.bitmap, before.bitmap);
        EXPECT_EQ(result.xResolution, before.xResolution);
        EXPECT_EQ(result.yResolution, before.yResolution);
        // Compares the whole array rather than a string, so a write behind a terminator is noticed
        // too.
        EXPECT_EQ(std::memcmp(result.description, before.description, sizeof result.description),
                  0);
    }
}

TEST_F(LoadedDll, ReadsOnSeveralThreadsAtOnce) {
    // Threads that start and end while the DLL is loaded also call its DllMain.
    qzwindows::NonAsciiFolder folder(L"qz");
    ASSERT_TRUE(folder.Created());
    const std::wstring path = folder.Add(L"\u00fcberall.cot", SmallType2File());
    // One counter per thread, allocated up front: each thread writes only its own element, so no
    // lock is needed.
    std::vector<int> sameBlocks(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < sameBlocks.size(); ++t) {
        // The index is captured by value because the loop changes it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                Read result = ReadImage(path);
                // A failed read is just not counted, so the thread ends below 25 and the check
                // after the join reports it.
                if (result.status != S_OK) continue;
                const SIZE_T size = GlobalSize(result.bitmap);
                const auto* address = static_cast<const std::uint8_t*>(GlobalLock(result.bitmap));
                // The size is compared first, so that the row comparison stays inside the block.
                if (address != nullptr && size == smallType2Pixels + smallType2Rows.size() &&
                    std::equal(smallType2Rows.begin(), smallType2Rows.end(),
                               address + smallType2Pixels)) {
                    ++sameBlocks[t];
                }
                GlobalUnlock(result.bitmap);
                GlobalFree(result.bitmap);
            }
        });
    }
    // All threads must have ended before the counters are read and before TearDown frees the DLL
    // whose code they run.
    for (std::thread& thread : threads) thread.join();
    for (const int count : sameBlocks) EXPECT_EQ(count, 25);
}

TEST_F(LoadedDll, CarriesAVersionResource) {
    const auto versionType = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(16));  // RT_VERSION
    const auto versionId = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(1));
    HRSRC resource = FindResourceW(module_, versionId, versionType);
    ASSERT_NE(resource, nullptr);
    const DWORD size = SizeofResource(module_, resource);
    // The resource's memory belongs to the loaded module: it is valid until FreeLibrary and is not
    // freed here.
    const auto* data =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, resource)));
    ASSERT_NE(data, nullptr);

    // The fixed part starts at a 4-byte boundary with its signature.
    VS_FIXEDFILEINFO fixed{};
    bool found = false;
    // The bound keeps each copy inside the resource; one smaller than the structure is never read
    // and leaves found false. The copy that matched stays in fixed, since the loop stops there.
    for (DWORD offset = 0; offset + sizeof fixed <= size && !found; offset += 4) {
        std::memcpy(&fixed, data + offset, sizeof fixed);
        found = fixed.dwSignature == 0xFEEF04BD;
    }
    ASSERT_TRUE(found);
    // Each half packs two 16-bit numbers: version 1.2.3 gives 0x00010002 here and 0x00030000 in
    // the lower half, whose last number is 0.
    EXPECT_EQ(fixed.dwFileVersionMS, (DWORD{QZ_VERSION_MAJOR} << 16) | QZ_VERSION_MINOR);
    EXPECT_EQ(fixed.dwFileVersionLS, DWORD{QZ_VERSION_PATCH} << 16);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DLL));

    const std::wstring fileName = L"qzrdINGR.dll";
    const auto* text = reinterpret_cast<const wchar_t*>(data);
    // Version strings are stored as UTF-16, which is wchar_t on Windows. The search covers the
    // whole resource, and a result equal to the end means the name was not found.
    EXPECT_NE(std::search(text, text + size / sizeof(wchar_t), fileName.begin(), fileName.end()),
              text + size / sizeof(wchar_t))
        << "no OriginalFilename";
}

}  // namespace
