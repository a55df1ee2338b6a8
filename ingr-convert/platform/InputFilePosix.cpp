// Opening an input on POSIX systems without waiting: O_NONBLOCK makes the open of a FIFO
// return at once, fstat then tells what was opened, and only a regular file is kept, with
// O_NONBLOCK cleared again so that its reads behave as usual.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../InputFile.h"

namespace ingrconvert {

namespace {

std::string OpenFailure(int error) {
    if (error == ENOENT) return "file not found";
    return std::string("cannot open the file: ") + std::strerror(error);
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path,
                                           std::string& refusal) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refusal = OpenFailure(errno);
        return nullptr;
    }
    std::unique_ptr<InputFile> file(new InputFile);
    file->native_ = fd;
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) {
        refusal = OpenFailure(errno);
        return nullptr;
    }
    if (S_ISDIR(facts.st_mode)) {
        refusal = "is a folder, not a file";
        return nullptr;
    }
    if (!S_ISREG(facts.st_mode)) {
        refusal = "not a regular file";
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        refusal = OpenFailure(errno);
        return nullptr;
    }
    file->size_ = static_cast<std::uint64_t>(facts.st_size);
    return file;
}

InputFile::~InputFile() {
    if (native_ >= 0) ::close(static_cast<int>(native_));
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(static_cast<int>(native_), data + done, size - done,
                                      static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

}  // namespace ingrconvert
