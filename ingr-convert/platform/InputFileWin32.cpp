// Opening an input on Windows. The name's status is looked at first, which opens nothing;
// a name that is not a regular file (a folder, a device, a pipe) is refused before
// CreateFileW, and GetFileType confirms that what was opened is a file on a disk.
#include <windows.h>

#include <algorithm>

#include "../InputFile.h"

namespace ingrconvert {

namespace {

std::string OpenFailure(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "file not found";
    return "cannot open the file: error " + std::to_string(error);
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path,
                                           std::string& refusal) {
    std::error_code status;
    const std::filesystem::file_type type = std::filesystem::status(path, status).type();
    if (type == std::filesystem::file_type::not_found) {
        refusal = "file not found";
        return nullptr;
    }
    if (const std::optional<std::string> kind = NotARegularFile(path)) {
        refusal = *kind;
        return nullptr;
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        refusal = OpenFailure(GetLastError());
        return nullptr;
    }
    std::unique_ptr<InputFile> file(new InputFile);
    file->native_ = reinterpret_cast<std::intptr_t>(handle);
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        refusal = "not a regular file";
        return nullptr;
    }
    if (!GetFileSizeEx(handle, &size)) {
        refusal = OpenFailure(GetLastError());
        return nullptr;
    }
    file->size_ = static_cast<std::uint64_t>(size.QuadPart);
    return file;
}

InputFile::~InputFile() {
    const auto handle = reinterpret_cast<HANDLE>(native_);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const {
    const auto handle = reinterpret_cast<HANDLE>(native_);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(handle, data + done, want, &count, &place) || count == 0) break;
        done += count;
    }
    return done;
}

}  // namespace ingrconvert
