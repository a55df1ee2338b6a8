// Windows: the temporary file made with CREATE_NEW, written with WriteFile at an offset,
// flushed with FlushFileBuffers and put in place with MoveFileExW, which replaces the target.
#include <windows.h>

#include <atomic>
#include <cwchar>

#include "core/platform/OutputFile.h"

namespace qz {

namespace {

std::string SystemMessage(DWORD code) {
    char text[160] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

std::wstring CandidateName(unsigned attempt) {
    static std::atomic<unsigned long long> counter{0};
    unsigned long long mix = GetCurrentProcessId() * 0x9E3779B97F4A7C15ull;
    mix ^= counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
    mix ^= GetTickCount64() ^ attempt;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    mix ^= static_cast<unsigned long long>(now.QuadPart);
    mix ^= mix >> 31;
    wchar_t name[32];
    std::swprintf(name, 32, L".ingr-%08x.tmp", static_cast<unsigned>(mix ^ (mix >> 32)));
    return name;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/:");
    if (slash == std::wstring::npos) return L"";
    return path.substr(0, slash + 1);
}

}  // namespace

OutputFile::~OutputFile() {
    CloseAndRemove();
}

bool OutputFile::Create(const char* target) {
    if (target == nullptr || target[0] == 0) {
        error_ = "the path is empty";
        return false;
    }
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target, -1, nullptr, 0);
    if (units <= 0) {
        error_ = "the path is not UTF-8";
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target, -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return Create(wide.c_str());
}

bool OutputFile::Create(const wchar_t* target) {
    if (target == nullptr || target[0] == 0) {
        error_ = "the path is empty";
        return false;
    }
    // A folder of that name would only refuse the rename at the end.
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = "the name is a folder";
        return false;
    }
    target_ = target;
    const std::wstring folder = FolderOf(target_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = folder + CandidateName(attempt);
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            temporary_ = candidate;
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error_ = SystemMessage(code);
            return false;
        }
    }
    error_ = "no new file name could be found in the folder";
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (handle_ == -1) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t rest = size - done;
        const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
        OVERLAPPED at = {};
        const std::uint64_t offset = position_ + done;
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, &at) || written == 0) {
            error_ = SystemMessage(GetLastError());
            return false;
        }
        done += written;
    }
    position_ += size;
    return true;
}

bool OutputFile::Seek(std::uint64_t offset) {
    position_ = offset;
    return handle_ != -1;
}

bool OutputFile::Commit() {
    if (handle_ == -1) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    const bool flushed = FlushFileBuffers(file) != 0;
    const DWORD flushError = GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!flushed || !closed) {
        error_ = SystemMessage(!flushed ? flushError : GetLastError());
        CloseAndRemove();
        return false;
    }
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = SystemMessage(GetLastError());
        CloseAndRemove();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::CloseAndRemove() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace qz
