// Inputs as the tool itself looks at them. Only regular files are read: opening a FIFO
// waits for a writer and a device may never end, so anything else is refused at once,
// before the module is asked and before the tool opens the file for its own header reading.
#ifndef INGR_CONVERT_INPUT_FILE_H
#define INGR_CONVERT_INPUT_FILE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ingrconvert {

// From the file's status alone, which never opens it and so cannot wait: why a name that
// exists is not a regular file ("is a folder, not a file", "not a regular file"), or
// nothing for a regular file or a name that cannot be looked at (the open says why).
std::optional<std::string> NotARegularFile(const std::filesystem::path& path);

// A regular file open for reading. platform/InputFile*.cpp hold each system's version.
class InputFile {
public:
    // Nothing, with `refusal` set, when the file cannot be opened or is not a regular file
    // ("file not found", "is a folder, not a file", "not a regular file", or the system's
    // reason). The open itself never waits, whatever the name turns out to be.
    static std::unique_ptr<InputFile> Open(const std::filesystem::path& path, std::string& refusal);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t Size() const { return size_; }
    // Up to `size` bytes from `offset`; fewer at the end of the file or on a read error.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const;

private:
    InputFile() = default;
    std::intptr_t native_ = -1;  // the file descriptor, or the HANDLE on Windows
    std::uint64_t size_ = 0;
};

}  // namespace ingrconvert

#endif
