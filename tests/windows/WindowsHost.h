// What the Windows host tests share: the host's own folder, whole files written by UTF-16
// paths, a temporary folder named outside ASCII, and functions found by GetProcAddress.
#ifndef QZ_TESTS_WINDOWS_HOST_H
#define QZ_TESTS_WINDOWS_HOST_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "IngrFileBuilder.h"

namespace qzwindows {

using qztest::Bytes;

inline std::wstring HostFolder() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

template <class Function>
Function AsFunction(FARPROC address) {
    // Through the generic function pointer type, which converts to any other without a
    // cast-function-type warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

inline bool WriteWholeFile(const std::wstring& path, const Bytes& contents) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(file);
    return ok != 0 && written == contents.size();
}

// A folder in the temporary folder whose name, like the file names in it, is not ASCII;
// `prefix` tells the tests' folders apart.
class NonAsciiFolder {
public:
    explicit NonAsciiFolder(const wchar_t* prefix) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        path_ = std::wstring(temp, length) + prefix + L"-\u00c4gypten-\u5730\u56f3-" +
                std::to_wstring(GetCurrentProcessId()) + L"\\";
        created_ = CreateDirectoryW(path_.c_str(), nullptr) != 0;
    }
    ~NonAsciiFolder() {
        for (const std::wstring& file : files_) DeleteFileW(file.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    NonAsciiFolder(const NonAsciiFolder&) = delete;
    NonAsciiFolder& operator=(const NonAsciiFolder&) = delete;

    bool Created() const { return created_; }
    const std::wstring& Path() const { return path_; }
    std::wstring Add(const std::wstring& name, const Bytes& contents) {
        const std::wstring file = path_ + name;
        files_.push_back(file);
        EXPECT_TRUE(WriteWholeFile(file, contents)) << "cannot write a test file";
        return file;
    }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
    bool created_ = false;
};

}  // namespace qzwindows

#endif
