#include "BmpWriter.h"

namespace ingrconvert {

namespace {

void PutLE16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutLE16(out, value & 0xFFFF);
    PutLE16(out, value >> 16);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeBmp(const std::vector<std::uint8_t>& block,
                                                   const DibImage& image, std::string& error) {
    if (block.size() > UINT32_MAX - bmpFileHeaderSize) {
        error = "the image is too large for a BMP file";
        return std::nullopt;
    }
    std::vector<std::uint8_t> file;
    file.reserve(bmpFileHeaderSize + block.size());
    file.push_back('B');
    file.push_back('M');
    PutLE32(file, static_cast<std::uint32_t>(bmpFileHeaderSize + block.size()));  // bfSize
    PutLE32(file, 0);                                                             // reserved
    PutLE32(file, static_cast<std::uint32_t>(bmpFileHeaderSize + image.PixelOffset()));
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

}  // namespace ingrconvert
