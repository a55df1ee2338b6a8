// Windows: the temporary file made with CREATE_NEW, written with WriteFile at an offset,
// flushed with FlushFileBuffers and put in place with MoveFileExW, which replaces the target.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>

#include "core/platform/OutputFile.h"

namespace qz {

namespace {

// The system's text for `code` into `text`, without its closing stop and line break.
template <std::size_t size>
void SystemMessage(DWORD code, char (&text)[size]) {
    // A result of 0 means that the system has no text for the code or that it does not fit in
    // `size` bytes; either way the numbered text at the end is used.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, static_cast<DWORD>(size), nullptr);
    if (length >= size) length = 0;
    // "Access is denied." with its line break keeps "Access is denied"; a text of nothing but such
    // characters shrinks to length 0 and gets the numbered form too.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == '.' || text[length - 1] == ' '))
        --length;
    text[length] = 0;
    if (length == 0)
        std::snprintf(text, size, "system error %lu", static_cast<unsigned long>(code));
}

constexpr std::size_t candidateNameUnits = 32;

// The counter tells calls in one process apart, the process number tells processes apart. Equal
// names remain possible, so Create relies on CREATE_NEW, not on this mix, to settle a clash.
void CandidateName(unsigned attempt, wchar_t (&name)[candidateNameUnits]) {
    static std::atomic<unsigned long long> counter{0};
    unsigned long long mix = GetCurrentProcessId() * 0x9E3779B97F4A7C15ull;
    mix ^= counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
    mix ^= GetTickCount64() ^ attempt;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    mix ^= static_cast<unsigned long long>(now.QuadPart);
    mix ^= mix >> 31;
    // The upper half is folded into the lower, so the eight digits depend on all 64 bits. The name
    // takes 18 units and its closing zero, well within candidateNameUnits.
    std::swprintf(name, candidateNameUnits, L".ingr-%08x.tmp",
                  static_cast<unsigned>(mix ^ (mix >> 32)));
}

// The length of the folder part of `path`, its last separator included (0 without one).
std::size_t FolderLength(const wchar_t* path) {
    std::size_t length = 0;
    // The colon counts as a separator for drive-relative paths: "C:\out\a" gives 7, "C:a" gives 2,
    // and "a" gives 0.
    for (std::size_t i = 0; path[i] != 0; ++i)
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') length = i + 1;
    return length;
}

}  // namespace

OutputFile::~OutputFile() {
    CloseAndRemove();
}

void OutputFile::SetError(const char* text) {
    std::snprintf(error_, sizeof error_, "%s", text);
}

bool OutputFile::Create(const char* target) {
    if (target == nullptr || target[0] == 0) {
        SetError("the path is empty");
        return false;
    }
    // With the length -1 the count includes the closing zero, so even a one-letter path gives 2;
    // malformed UTF-8 gives 0.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target, -1, nullptr, 0);
    if (units <= 0) {
        SetError("the path is not UTF-8");
        return false;
    }
    // Converted in working memory too.
    PathText wide(static_cast<std::size_t>(units), L'\0', target_.get_allocator());
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target, -1, wide.data(), units);
    // Drops the closing zero that the conversion wrote as part of the text: "a.tif" is 6 units
    // before and 5 after.
    wide.resize(static_cast<std::size_t>(units - 1));
    return Create(wide.c_str());
}

// The temporary file goes into the target's own folder, so that Commit can rename it without
// crossing to another volume, which MoveFileExW refuses with the flags used there.
bool OutputFile::Create(const wchar_t* target) {
    if (target == nullptr || target[0] == 0) {
        SetError("the path is empty");
        return false;
    }
    // A folder of that name would only refuse the rename at the end.
    const DWORD attributes = GetFileAttributesW(target);
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too: without the first test a
    // target that does not exist yet would be taken for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetError("the name is a folder");
        return false;
    }
    target_ = target;
    const std::size_t folder = FolderLength(target);
    // Each name is tried in a text of its own: only a file made here becomes temporary_.
    PathText candidate(target_.get_allocator());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[candidateNameUnits];
        CandidateName(attempt, name);
        candidate.assign(target, folder);
        candidate += name;
        // CREATE_NEW fails on an existing file instead of emptying it, and share mode 0 keeps
        // others from opening the file while this handle is open.
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            temporary_.swap(candidate);
            return true;
        }
        const DWORD code = GetLastError();
        // Only a taken name is worth another attempt; a missing folder or denied access would fail
        // the same way for each name.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            SystemMessage(code, error_);
            return false;
        }
    }
    SetError("no new file name could be found in the folder");
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (handle_ == -1) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t rest = size - done;
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls. A short write is continued from `done`.
        const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
        OVERLAPPED at = {};
        const std::uint64_t offset = position_ + done;
        // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
        // 1. Giving it on each call makes position_, not the system's file pointer, decide where
        // bytes go.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, &at) || written == 0) {
            SystemMessage(GetLastError(), error_);
            return false;
        }
        done += written;
    }
    // Moves on only after the whole piece is written; after a failure position_ still names its
    // start, though some bytes may be in the file.
    position_ += size;
    return true;
}

// Touches no file: the offset takes effect at the next Write, and the result only tells whether a
// file is open.
bool OutputFile::Seek(std::uint64_t offset) {
    position_ = offset;
    return handle_ != -1;
}

bool OutputFile::Commit() {
    if (handle_ == -1) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    // Given up before the close, so that CloseAndRemove on a failure path cannot close the same
    // handle twice.
    handle_ = -1;
    const bool flushed = FlushFileBuffers(file) != 0;
    // Read before CloseHandle, which may replace the thread's last error.
    const DWORD flushError = GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!flushed || !closed) {
        SystemMessage(!flushed ? flushError : GetLastError(), error_);
        CloseAndRemove();
        return false;
    }
    // The handle has to be closed by now, since a file opened without sharing cannot be renamed.
    // On failure the temporary file is removed and the target left to the system's replace rules.
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SystemMessage(GetLastError(), error_);
        CloseAndRemove();
        return false;
    }
    // The file now bears the target's name; with temporary_ empty the destructor has nothing to
    // delete.
    temporary_.clear();
    return true;
}

// Closes before deleting, because the unshared handle would block the deletion. Both members are
// reset, so a second call, such as the destructor's after a failed Commit, does nothing.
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
