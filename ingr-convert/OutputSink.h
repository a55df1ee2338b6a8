// Where a writer puts an output file's bytes: the temporary file of a conversion, written
// as the encoder goes so that no whole output is held in memory, or memory (the tests, and
// TIFF data made and read back in memory). libtiff seeks and may read back what it wrote,
// so a sink is a small random-access file with a current position.
#ifndef INGR_CONVERT_OUTPUT_SINK_H
#define INGR_CONVERT_OUTPUT_SINK_H

#include <cstdint>
#include <string>
#include <vector>

namespace ingrconvert {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Writes at the position and moves it past the bytes; a position beyond the end leaves
    // a gap of zeros. False, with the first failure kept for Error(), when the bytes could
    // not all be stored.
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Reads from the position and moves it past what was read; fewer bytes at the end.
    virtual std::size_t Read(void* data, std::size_t size) = 0;
    void Seek(std::uint64_t position) { position_ = position; }
    std::uint64_t Position() const { return position_; }
    // One past the last byte written.
    std::uint64_t Size() const { return size_; }
    // Empty until a write failed; then why, as the system put it.
    const std::string& Error() const { return error_; }

protected:
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    std::string error_;
};

class MemorySink final : public OutputSink {
public:
    MemorySink() = default;
    explicit MemorySink(std::vector<std::uint8_t> contents);
    bool Write(const void* data, std::size_t size) override;
    std::size_t Read(void* data, std::size_t size) override;
    const std::vector<std::uint8_t>& Contents() const { return contents_; }
    std::vector<std::uint8_t> TakeContents();

private:
    std::vector<std::uint8_t> contents_;
};

}  // namespace ingrconvert

#endif
