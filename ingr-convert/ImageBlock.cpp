/*
 * Locks a global memory block once and carries its handle, address and size together until a
 * single unlock and free. Moving empties the source, so exactly one object owns the block at a
 * time.
 */
#include "ImageBlock.h"

#include <utility>

namespace ingrconvert {

std::optional<ImageBlock> ImageBlock::TakeOver(HGLOBAL handle, std::string& problem) {
    const void* address = GlobalLock(handle);
    if (address == nullptr) {
        // The lock failed, so there is nothing to unlock, only to free.
        GlobalFree(handle);
        problem = "the image block handed back cannot be locked";
        return std::nullopt;
    }
    ImageBlock block;
    block.handle_ = handle;
    block.address_ = static_cast<const std::uint8_t*>(address);
    block.size_ = static_cast<std::size_t>(GlobalSize(handle));
    return block;
}

ImageBlock::~ImageBlock() {
    Release();
}

ImageBlock::ImageBlock(ImageBlock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ImageBlock& ImageBlock::operator=(ImageBlock&& other) noexcept {
    if (this != &other) {
        // The block already held must go before its handle is overwritten, or it would leak.
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void ImageBlock::Release() {
    if (handle_ == nullptr) return;
    GlobalUnlock(handle_);
    GlobalFree(handle_);
    handle_ = nullptr;
    address_ = nullptr;
    size_ = 0;
}

}  // namespace ingrconvert
