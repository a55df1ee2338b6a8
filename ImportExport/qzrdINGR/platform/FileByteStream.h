// A ByteStream over a file named by a UTF-16 path, opened for binary reading. The file is
// closed when the stream is destroyed. Only regular files open: a directory, a FIFO, a
// device or a socket is refused at once, without waiting for a writer or for input.
#ifndef QZ_PLATFORM_FILE_BYTE_STREAM_H
#define QZ_PLATFORM_FILE_BYTE_STREAM_H

#include <cstdint>

#include "ByteStream.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qz {

class FileByteStream final : public ByteStream {
public:
    // Opens the file; IsOpen() tells whether that worked.
    explicit FileByteStream(const QzChar16* path);
    ~FileByteStream() override;
    bool IsOpen() const { return handle_ != closedHandle; }

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override;
    bool SeekSource(std::uint64_t offset) override;
    std::uint64_t SizeOfSource() const override { return size_; }

private:
    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle_ = closedHandle;  // a file descriptor or a Windows HANDLE
    std::uint64_t size_ = 0;
};

}  // namespace qz

#endif
