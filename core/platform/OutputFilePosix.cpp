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

// A name not taken yet, most likely: the process, a counter and the clock mixed.
std::string CandidateName(unsigned attempt) {
    static std::atomic<std::uint64_t> counter{0};
    const auto process = static_cast<std::uint32_t>(::getpid());
    std::uint64_t mix = std::uint64_t{process} * std::uint64_t{0x9E3779B97F4A7C15u};
    mix ^= counter.fetch_add(1) * std::uint64_t{0xBF58476D1CE4E5B9u};
    mix ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= attempt;
    mix ^= mix >> 31;
    char name[32];
    std::snprintf(name, sizeof name, ".ingr-%08x.tmp", static_cast<unsigned>(mix ^ (mix >> 32)));
    return name;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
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
    // A folder of that name would only refuse the rename at the end.
    struct stat existing;
    if (::stat(target, &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error_ = "the name is a folder";
        return false;
    }
    target_ = target;
    const std::string folder = FolderOf(target_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + CandidateName(attempt);
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            temporary_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error_ = std::strerror(errno);
            return false;
        }
    }
    error_ = "no new file name could be found in the folder";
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
            error_ = count < 0 ? std::strerror(errno) : "nothing was written";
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
        error_ = std::strerror(!flushed ? flushError : errno);
        CloseAndRemove();
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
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
