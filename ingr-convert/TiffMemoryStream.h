// A TIFF file held in memory, opened through libtiff's client interface: the sample
// generator and the tests make TIFF data there and read it back.
#ifndef INGR_CONVERT_TIFF_MEMORY_STREAM_H
#define INGR_CONVERT_TIFF_MEMORY_STREAM_H

#include <cstdint>
#include <vector>

#include "OutputSink.h"
#include "TiffStream.h"

namespace ingrconvert {

class TiffMemoryStream {
public:
    TiffMemoryStream() = default;  // empty, for writing
    explicit TiffMemoryStream(std::vector<std::uint8_t> contents) : memory_(std::move(contents)) {}

    // As TiffStream's.
    TIFF* Open(const char* mode) { return stream_.Open(mode); }
    bool Close() { return stream_.Close(); }
    const std::string& Error() const { return stream_.Error(); }

    const std::vector<std::uint8_t>& Contents() const { return memory_.Contents(); }
    std::vector<std::uint8_t> TakeContents() { return memory_.TakeContents(); }

private:
    MemorySink memory_;  // declared first: the stream writes into it until it is closed
    TiffStream stream_{memory_};
};

}  // namespace ingrconvert

#endif
