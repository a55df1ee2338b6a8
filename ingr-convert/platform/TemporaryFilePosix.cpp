// The temporary output file on POSIX systems: open with O_CREAT | O_EXCL, so that an
// existing file or link is never opened; written with pwrite at the sink's position; made
// durable with fsync before rename() moves it over the output's name.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../TemporaryFile.h"
#include "../UnfinishedFiles.h"

namespace ingrconvert {

// The caller learns from `exists` whether the name was taken (EEXIST) or something else failed; it
// is set only when false is returned.
bool TemporaryFile::CreateNew(const std::filesystem::path& path, bool& exists, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    native_ = fd;
    return true;
}

// True means every byte was written. A failure leaves position_ and size_ as they were, though
// some bytes may already be in the file, and error_ keeps the first message.
bool TemporaryFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pwrite(static_cast<int>(native_), bytes + done, size - done,
                                       static_cast<off_t>(position_ + done));
        // An interrupted call transferred nothing, so the same range is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (error_.empty()) error_ = count < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    position_ += size;
    // With size_ at 100, 20 bytes written at 40 leave it at 100; written at 90 they make it 110.
    if (position_ > size_) size_ = position_;
    return true;
}

// Returns fewer bytes than asked for at the end of the file or on an error, and advances position_
// by what was read.
std::size_t TemporaryFile::Read(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(static_cast<int>(native_), bytes + done, size - done,
                                      static_cast<off_t>(position_ + done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    position_ += done;
    return done;
}

bool TemporaryFile::FlushAndClose(std::string& error) {
    const int fd = static_cast<int>(native_);
    // Given up before the close, so that a later CloseAndRemove cannot close a descriptor number
    // that has since been reused.
    native_ = -1;
    const bool flushed = ::fsync(fd) == 0;
    // Saved at once, because close() may overwrite errno.
    const int flushError = errno;
    // close() reports errors of delayed writes (NFS, for one).
    const bool closed = ::close(fd) == 0;
    if (!flushed || !closed) {
        error = std::strerror(!flushed ? flushError : errno);
        return false;
    }
    return true;
}

bool TemporaryFile::RenameTo(const std::filesystem::path& target, std::string& error) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void TemporaryFile::CloseAndRemove() {
    if (native_ >= 0) {
        ::close(static_cast<int>(native_));
        native_ = -1;
    }
    if (!path_.empty()) {
        // Held until the block ends, so that the interruption handler never runs between the
        // unlink and Forget. The emptied path_ makes a second call do nothing.
        const std::unique_lock<std::mutex> hold = UnfinishedFiles::Hold();
        ::unlink(path_.c_str());
        UnfinishedFiles::Forget(path_);
        path_.clear();
    }
}

}  // namespace ingrconvert
