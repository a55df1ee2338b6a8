// The image block that the module hands back, held locked for as long as the tool reads it
// and freed once: the tool reads the header, palette and rows in place, so a large image
// is in memory only once, and GlobalUnlock / GlobalFree run on every path, an exception
// included.
#ifndef INGR_CONVERT_IMAGE_BLOCK_H
#define INGR_CONVERT_IMAGE_BLOCK_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qzrdINGR/qzrdINGR.h"

namespace ingrconvert {

class ImageBlock {
public:
    ImageBlock() = default;  // no block
    // Takes over `handle` (the host's from the moment the read returned S_OK) and locks it.
    // Nothing, with `problem` set and the block freed, when it cannot be locked.
    static std::optional<ImageBlock> TakeOver(HGLOBAL handle, std::string& problem);
    ~ImageBlock();
    ImageBlock(ImageBlock&& other) noexcept;
    ImageBlock& operator=(ImageBlock&& other) noexcept;
    ImageBlock(const ImageBlock&) = delete;
    ImageBlock& operator=(const ImageBlock&) = delete;

    // The whole block, exactly as handed back; empty when there is none.
    std::span<const std::uint8_t> Contents() const { return {address_, size_}; }

private:
    void Release();
    HGLOBAL handle_ = nullptr;
    const std::uint8_t* address_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ingrconvert

#endif
