/*
 * Decodes blocks and strips of an Intergraph image into plain byte buffers for the dataset.
 * ReadInto serves blocks and StripHolding serves strips; both wrap a library call in a lambda and
 * pass it to ReadExpanded, which spreads bilevel bits and turns a failed status into a GDAL error.
 * Reads by rows go through ReadRows, which uses the library's row reader or the upright picture
 * that DecodeUpright keeps. The geometry is fixed by the constructor, while the buffers are
 * reused, so a returned pointer holds only until a later call refills its buffer.
 */
#include "IngrBlockReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "BitExpansion.h"
#include "cpl_string.h"

namespace {

// Rows of about this many bytes make one block of an untiled file: large enough that a
// block costs one library call among many rows, small enough for GDAL's block cache.
constexpr std::size_t kUntiledBlockBytes = 256 * 1024;

// The most memory a strip of whole rows may take: a row of tiles of a wide image fits, and
// beyond it the block cache serves the read.
constexpr std::size_t kMaxStripBytes = 64 * 1024 * 1024;

}  // namespace

IngrBlockReader::IngrBlockReader(ingr_image* image, const ingr_info& info, std::string fileName,
                                 bool upright)
    : image_(image), info_(info), fileName_(std::move(fileName)), upright_(upright) {
    // The dataset refused sizes beyond int before building the reader (upright sizes are
    // the stored ones, perhaps swapped), and the library's limits keep width x bytes per
    // pixel far below SIZE_MAX.
    pixelBytes_ = static_cast<std::size_t>(info.bands) * info.bytes_per_sample;
    width_ = info.width;
    height_ = info.height;
    if (upright_) {
        // A quarter turn swaps width and height, so the upright layout replaces the stored sizes
        // before the block and strip sizes are derived from them.
        ingr_get_layout(image_, INGR_READ_UPRIGHT, &width_, &height_, nullptr, nullptr, nullptr);
    }
    // The stored tile grid does not follow the rows of a turned picture, so an upright read uses
    // bands of rows even for a tiled file.
    tiled_ = info.tile_size != 0 && !upright_;
    if (tiled_) {
        // A tile may be larger than the picture: tiles of 512 over 300 x 1000 pixels give blocks
        // of 300 x 512.
        blockWidth_ = static_cast<int>(std::min(info.tile_size, width_));
        blockHeight_ = static_cast<int>(std::min(info.tile_size, height_));
    } else {
        const std::size_t rowBytes = std::max<std::size_t>(1, width_ * pixelBytes_);
        // For 1000 pixels of 3 bytes, 262144 / 3000 gives 87 rows a block; a row longer than the
        // target gives 0, which is raised to 1.
        const std::size_t rows = std::max<std::size_t>(1, kUntiledBlockBytes / rowBytes);
        blockWidth_ = static_cast<int>(width_);
        blockHeight_ = static_cast<int>(std::min<std::size_t>(rows, height_));
    }
    const auto stripRows = static_cast<std::uint32_t>(blockHeight_);
    // Otherwise stripRows_ stays 0, which HasStrips() reports, and the dataset reads by blocks.
    // Rows of 65536 bytes in tiles 1024 high take exactly 64 MiB and still get strips.
    if (RowBytes() * stripRows <= kMaxStripBytes) {
        stripRows_ = stripRows;
    }
}

std::size_t IngrBlockReader::BandBlockBytes() const {
    return static_cast<std::size_t>(blockWidth_) * static_cast<std::size_t>(blockHeight_) *
           info_.bytes_per_sample;
}

const unsigned char* IngrBlockReader::ReadInterleaved(int blockColumn, int blockRow) {
    try {
        // The buffer belongs to the reader and the next call overwrites it, so the caller must
        // copy its planes out first.
        interleaved_.resize(BandBlockBytes() * info_.bands);
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: no memory for a block", fileName_.c_str());
        return nullptr;
    }
    if (ReadInto(blockColumn, blockRow, interleaved_.data()) != CE_None) {
        return nullptr;
    }
    return interleaved_.data();
}

CPLErr IngrBlockReader::ReadSingleBand(int blockColumn, int blockRow, void* block) {
    // With one band the interleaved layout is the band's own, so the decode needs no buffer in
    // between.
    return ReadInto(blockColumn, blockRow, static_cast<unsigned char*>(block));
}

CPLErr IngrBlockReader::ReadInto(int blockColumn, int blockRow, unsigned char* buffer) {
    const auto column = static_cast<std::uint32_t>(blockColumn);
    const auto row = static_cast<std::uint32_t>(blockRow);
    const auto blockWidth = static_cast<std::uint32_t>(blockWidth_);
    const auto blockHeight = static_cast<std::uint32_t>(blockHeight_);
    const std::size_t stride = blockWidth * pixelBytes_;
    const std::uint32_t firstRow = row * blockHeight;
    // With a width of 1000 and blocks of 256, column 3 would end at 1024, so it is an edge block.
    const bool edge = (column + 1) * blockWidth > width_ || firstRow + blockHeight > height_;
    if (edge) {
        // What lies outside the image is never shown, but stays defined.
        std::memset(buffer, 0, stride * blockHeight);
    }

    if (tiled_) {
        // Only the part inside the image is asked for, here 1000 - 768 = 232 pixels, while the
        // stride stays that of a full block.
        const std::uint32_t width = std::min(blockWidth, width_ - column * blockWidth);
        const std::uint32_t rows = std::min(blockHeight, height_ - firstRow);
        return ReadExpanded(
            width, rows, buffer, stride,
            [&](void* out, std::size_t outStride, unsigned flags, ingr_error& error) {
                return ingr_read_tile(image_, column, row, out, outStride, flags, &error);
            });
    }
    const std::uint32_t rows = std::min(blockHeight, height_ - firstRow);
    return ReadExpanded(width_, rows, buffer, stride,
                        [&](void* out, std::size_t outStride, unsigned flags, ingr_error& error) {
                            return ReadRows(firstRow, rows, out, outStride, flags, error);
                        });
}

CPLErr IngrBlockReader::ReadExpanded(std::uint32_t width, std::uint32_t rows, unsigned char* buffer,
                                     std::size_t stride, const LibraryRead& read) {
    ingr_error error{};
    if (info_.bits_per_sample != 1) {
        return CheckRead(read(buffer, stride, 0, error), error);
    }
    // Rounds up to whole bytes without adding to width first, which could wrap: 17 pixels take 2 +
    // 1 = 3 bytes.
    const std::size_t packedStride = width / 8 + (width % 8 != 0);
    try {
        packed_.resize(packedStride * rows);
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: no memory for a read", fileName_.c_str());
        return CE_Failure;
    }
    const CPLErr result =
        CheckRead(read(packed_.data(), packedStride, INGR_READ_PACKED_BITS, error), error);
    // After a failure the packed rows may be incomplete, so they are not spread into the caller's
    // buffer.
    if (result == CE_None) {
        for (std::uint32_t r = 0; r < rows; ++r) {
            ExpandBits(packed_.data() + r * packedStride, width, buffer + r * stride);
        }
    }
    return result;
}

const unsigned char* IngrBlockReader::StripHolding(std::uint32_t row, std::uint32_t& firstRow,
                                                   std::uint32_t& rows) {
    if (stripRows_ == 0 || row >= height_) {
        return nullptr;
    }
    // Integer division finds the start of the strip: row 700 in strips of 256 rows lies in the one
    // from row 512. The last strip may be shorter.
    firstRow = row / stripRows_ * stripRows_;
    rows = std::min(stripRows_, height_ - firstRow);
    if (stripValid_ && stripFirstRow_ == firstRow) {
        return strip_.data();
    }
    try {
        strip_.resize(RowBytes() * stripRows_);
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: no memory for a strip", fileName_.c_str());
        return nullptr;
    }
    // The decode overwrites strip_, so the old strip is disowned first; a failed read then cannot
    // leave half-replaced rows to be served as valid.
    stripValid_ = false;
    const std::uint32_t first = firstRow;
    const std::uint32_t count = rows;
    const CPLErr result =
        ReadExpanded(width_, rows, strip_.data(), RowBytes(),
                     [&](void* out, std::size_t outStride, unsigned flags, ingr_error& error) {
                         return ReadRows(first, count, out, outStride, flags, error);
                     });
    if (result != CE_None) {
        return nullptr;
    }
    stripFirstRow_ = firstRow;
    stripValid_ = true;
    return strip_.data();
}

ingr_status IngrBlockReader::ReadRows(std::uint32_t first, std::uint32_t count, void* buffer,
                                      std::size_t stride, unsigned flags, ingr_error& error) {
    if (!upright_) {
        return ingr_read_rows(image_, first, count, buffer, stride, flags, &error);
    }
    // A failed decode leaves the flag unset, so the next read tries again.
    if (!uprightRead_) {
        if (const ingr_status status = DecodeUpright(flags, error); status != INGR_OK) {
            return status;
        }
    }
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::uint32_t r = 0; r < count; ++r) {
        // Rows are kept in the form the flags asked for, packed for bilevel, so the stride must be
        // at least uprightRowBytes_.
        std::memcpy(out + r * stride, uprightRows_.data() + (first + r) * uprightRowBytes_,
                    uprightRowBytes_);
    }
    return INGR_OK;
}

ingr_status IngrBlockReader::DecodeUpright(unsigned flags, ingr_error& error) {
    // Every read of this reader asks for the same flags (packed bits for bilevel samples).
    const unsigned uprightFlags = flags | INGR_READ_UPRIGHT;
    // This call fills no error record; if it fails, the message stays empty and CheckRead falls
    // back on the status text.
    ingr_status status = ingr_get_layout(image_, uprightFlags, nullptr, nullptr, nullptr, nullptr,
                                         &uprightRowBytes_);
    if (status != INGR_OK) {
        return status;
    }
    // Keeps the product in the resize below from wrapping to a small size that the decode would
    // overrun.
    if (uprightRowBytes_ != 0 && height_ > SIZE_MAX / uprightRowBytes_) {
        error.status = INGR_OUT_OF_MEMORY;
        CPLStrlcpy(error.message, "the upright picture is too large for memory",
                   sizeof error.message);
        return INGR_OUT_OF_MEMORY;
    }
    try {
        uprightRows_.resize(uprightRowBytes_ * height_);
    } catch (const std::bad_alloc&) {
        error.status = INGR_OUT_OF_MEMORY;
        CPLStrlcpy(error.message,
                   "no memory to turn the picture upright (open it without UPRIGHT=YES)",
                   sizeof error.message);
        return INGR_OUT_OF_MEMORY;
    }
    status = ingr_read_image(image_, uprightRows_.data(), uprightRowBytes_, uprightFlags, &error);
    uprightRead_ = status == INGR_OK;
    return status;
}

CPLErr IngrBlockReader::CheckRead(ingr_status status, const ingr_error& error) {
    if (status != INGR_OK) {
        CPLError(CE_Failure, CPLE_FileIO, "%s: %s", fileName_.c_str(),
                 error.message[0] != '\0' ? error.message : ingr_status_text(status));
        return CE_Failure;
    }
    // Damage does not fail a read: the samples are still delivered, and the user gets a warning.
    WarnOfDamage();
    return CE_None;
}

void IngrBlockReader::WarnOfDamage() {
    if (damageReported_) {
        return;
    }
    ingr_damage damage{};
    if (ingr_get_damage(image_, &damage) != INGR_OK || damage.kind == INGR_DAMAGE_NONE) {
        return;
    }
    // Once per dataset: the library keeps describing the first damage it found, and what
    // it could not decode shows its fill (white, or 0 for samples that are not a picture).
    damageReported_ = true;
    CPLError(CE_Warning, CPLE_FileIO, "%s is damaged: %s", fileName_.c_str(),
             damage.description[0] != '\0' ? damage.description : "the data cannot be decoded");
}
