// The file an output is written to before it is complete: made new (never opened over an
// existing file) in the output's folder under a short name of its own, ".ingr-XXXXXX.tmp",
// so that an output name as long as the system allows still leaves room for it; flushed to
// the disk and renamed over the output once complete, or removed (also when the run is
// interrupted: UnfinishedFiles records it while it exists). platform/TemporaryFile*.cpp
// hold each system's version; TemporaryFile.cpp the part they share.
#ifndef INGR_CONVERT_TEMPORARY_FILE_H
#define INGR_CONVERT_TEMPORARY_FILE_H

#include <filesystem>
#include <memory>
#include <string>

#include "OutputSink.h"

namespace ingrconvert {

class TemporaryFile final : public OutputSink {
public:
    // Nothing, with `error` set, when no new file can be made in `folder` (empty: the
    // current folder).
    static std::unique_ptr<TemporaryFile> CreateIn(const std::filesystem::path& folder,
                                                   std::string& error);
    // Closes and removes the file unless it was put in place.
    ~TemporaryFile() override;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Write(const void* data, std::size_t size) override;
    std::size_t Read(void* data, std::size_t size) override;

    // Flushes the contents to the disk, closes the file and renames it to `target`, which
    // it replaces if that name exists; a symbolic link of that name is replaced itself,
    // never followed. False, with `error` set and the file removed, on failure.
    bool PutInPlace(const std::filesystem::path& target, std::string& error);

    const std::filesystem::path& Path() const { return path_; }

private:
    TemporaryFile() = default;
    // A name such as ".ingr-k3x9qa.tmp"; a different one each call.
    static std::string RandomName();
    // The system's part: a new file at `path`, or false with `error` set (`exists` when
    // the name was taken, so that another name is tried).
    bool CreateNew(const std::filesystem::path& path, bool& exists, std::string& error);
    // Flushes the file's data to the disk (fsync, FlushFileBuffers), then closes it.
    bool FlushAndClose(std::string& error);
    // The closed file renamed to `target`, replacing the name whatever it names.
    bool RenameTo(const std::filesystem::path& target, std::string& error);
    // Closes the file if it is open and removes it if it still has its temporary name.
    void CloseAndRemove();

    std::filesystem::path path_;
    std::intptr_t native_ = -1;  // the file descriptor, or the HANDLE on Windows
};

}  // namespace ingrconvert

#endif
