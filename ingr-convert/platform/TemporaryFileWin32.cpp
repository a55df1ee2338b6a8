// The temporary output file on Windows: CreateFileW with CREATE_NEW, so that an existing
// file is never opened; written at the sink's position; made durable with FlushFileBuffers
// before MoveFileExW moves it over the output's name.
#include <windows.h>

#include <algorithm>

#include "../TemporaryFile.h"
#include "../UnfinishedFiles.h"

namespace ingrconvert {

namespace {

// native_ holds the handle as an integer; -1 converts to INVALID_HANDLE_VALUE, which is how a
// closed file is recognised.
HANDLE Handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

std::string SystemMessage(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        case ERROR_PATH_NOT_FOUND:
            return "the folder does not exist";
        default:
            return "error " + std::to_string(error);
    }
}

// Splits a 64-bit position into the two halves that Windows takes: 5 GiB (0x140000000) becomes
// Offset 0x40000000 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t position) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(position);
    place.OffsetHigh = static_cast<DWORD>(position >> 32);
    return place;
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr std::size_t largestTransfer = std::size_t{1} << 30;

}  // namespace

bool TemporaryFile::CreateNew(const std::filesystem::path& path, bool& exists, std::string& error) {
    // The share mode 0 keeps others from opening the file while this handle is open. It also means
    // that the handle must be closed before the file can be renamed or deleted.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error = SystemMessage(code);
        return false;
    }
    native_ = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

// The position goes with every call, so the handle's own file pointer does not matter. position_
// and size_ change only once all bytes are written; a failure keeps the first message in error_.
bool TemporaryFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED place = At(position_ + done);
        // A request of 3 GiB goes out as three transfers of 1 GiB, each within a DWORD.
        const auto want = static_cast<DWORD>(std::min(size - done, largestTransfer));
        DWORD count = 0;
        if (!WriteFile(Handle(native_), bytes + done, want, &count, &place) || count == 0) {
            if (error_.empty()) error_ = SystemMessage(GetLastError());
            return false;
        }
        done += count;
    }
    position_ += size;
    if (position_ > size_) size_ = position_;
    return true;
}

std::size_t TemporaryFile::Read(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED place = At(position_ + done);
        const auto want = static_cast<DWORD>(std::min(size - done, largestTransfer));
        DWORD count = 0;
        // The end of the file and an error both end the loop; the caller sees just a shorter
        // count.
        if (!ReadFile(Handle(native_), bytes + done, want, &count, &place) || count == 0) break;
        done += count;
    }
    position_ += done;
    return done;
}

bool TemporaryFile::FlushAndClose(std::string& error) {
    const HANDLE handle = Handle(native_);
    // Cleared first, so that CloseAndRemove does not close the same handle again, whatever the
    // result here.
    native_ = -1;
    const bool flushed = FlushFileBuffers(handle) != 0;
    // Read before CloseHandle, which may replace the last error.
    const DWORD flushError = GetLastError();
    const bool closed = CloseHandle(handle) != 0;
    if (!flushed || !closed) {
        error = SystemMessage(!flushed ? flushError : GetLastError());
        return false;
    }
    return true;
}

bool TemporaryFile::RenameTo(const std::filesystem::path& target, std::string& error) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so the temporary file has to
    // be on the target's volume.
    if (!MoveFileExW(path_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

void TemporaryFile::CloseAndRemove() {
    // The handle is closed first, since DeleteFileW could not remove a file still open without
    // sharing.
    if (Handle(native_) != INVALID_HANDLE_VALUE) {
        CloseHandle(Handle(native_));
        native_ = -1;
    }
    if (!path_.empty()) {
        // The lock covers both the deletion and Forget, so the interruption handler finds the
        // record either before or after the two steps.
        const std::unique_lock<std::mutex> hold = UnfinishedFiles::Hold();
        DeleteFileW(path_.c_str());
        UnfinishedFiles::Forget(path_);
        path_.clear();
    }
}

}  // namespace ingrconvert
