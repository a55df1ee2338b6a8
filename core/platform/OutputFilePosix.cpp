// POSIX: the temporary file opened with O_CREAT | O_EXCL (mode 0666 less the umask, as any
// new file), written with pwrite, made durable with fsync before rename() puts it in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/platform/OutputFile.h"

namespace qz {

namespace {

constexpr std::size_t candidateNameBytes = 32;

// A name not taken yet, most likely: the process, a counter and the clock mixed.
void CandidateName(unsigned attempt, char (&name)[candidateNameBytes]) {
    static std::atomic<std::uint64_t> counter{0};
    const auto process = static_cast<std::uint32_t>(::getpid());
    std::uint64_t mix = std::uint64_t{process} * std::uint64_t{0x9E3779B97F4A7C15u};
    mix ^= counter.fetch_add(1) * std::uint64_t{0xBF58476D1CE4E5B9u};
    mix ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= attempt;
    mix ^= mix >> 31;
    std::snprintf(name, sizeof name, ".ingr-%08x.tmp", static_cast<unsigned>(mix ^ (mix >> 32)));
}

// The length of the folder part of `path`, its last slash included (0 without one).
std::size_t FolderLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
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
    // A folder of that name would only refuse the rename at the end.
    struct stat existing;
    if (::stat(target, &existing) == 0 && S_ISDIR(existing.st_mode)) {
        SetError("the name is a folder");
        return false;
    }
    target_ = target;
    const std::size_t folder = FolderLength(target);
    // Each name is tried in a text of its own: only a file made here becomes temporary_.
    PathText candidate(target_.get_allocator());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[candidateNameBytes];
        CandidateName(attempt, name);
        candidate.assign(target, folder);
        candidate += name;
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            temporary_.swap(candidate);
            return true;
        }
        const int reason = errno;
        if (reason != EEXIST) {
            SetError(std::strerror(reason));
            return false;
        }
    }
    SetError("no new file name could be found in the folder");
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (handle_ < 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pwrite(static_cast<int>(handle_), bytes + done, size - done,
                                       static_cast<off_t>(position_ + done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            SetError(count < 0 ? std::strerror(errno) : "nothing was written");
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    position_ += size;
    return true;
}

bool OutputFile::Seek(std::uint64_t offset) {
    position_ = offset;
    return handle_ >= 0;
}

bool OutputFile::Commit() {
    if (handle_ < 0) return false;
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    const bool flushed = ::fsync(fd) == 0;
    const int flushError = errno;
    const bool closed = ::close(fd) == 0;  // reports delayed write errors (NFS)
    if (!flushed || !closed) {
        SetError(std::strerror(!flushed ? flushError : errno));
        CloseAndRemove();
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        SetError(std::strerror(errno));
        CloseAndRemove();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::CloseAndRemove() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace qz
