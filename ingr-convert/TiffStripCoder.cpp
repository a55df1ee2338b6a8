#include "TiffStripCoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ParallelFor.h"
#include "TiffMemoryStream.h"

namespace ingrconvert {

namespace {

// Strips gathered for each thread, and the most bytes of rows they may hold in all.
constexpr std::size_t stripsPerThread = 3;
constexpr std::size_t gatheredBytesLimit = std::size_t{8} << 20;

// The fields that decide how a strip is coded: its size, its samples and the compression.
// Photometric and sample format change no coded byte; they are set so that the small TIFF
// is a sound one.
void SetCodingFields(TIFF* tiff, const PictureLayout& layout, std::uint32_t rows) {
    const bool bilevel = layout.bitsPerSample == 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.bands));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 bilevel            ? PHOTOMETRIC_MINISWHITE
                 : layout.bands == 3 ? PHOTOMETRIC_RGB
                                     : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
}

// The coded bytes of the strip's rows, as libtiff codes them in a TIFF of their own.
bool CodeApart(const PictureLayout& layout, std::uint32_t rows, std::vector<std::uint8_t>& data,
               std::vector<std::uint8_t>& coded, std::string& error) {
    TiffMemoryStream memory;
    TIFF* tiff = memory.Open("w");
    if (tiff == nullptr) {
        error = memory.Error();
        return false;
    }
    SetCodingFields(tiff, layout, rows);
    if (TIFFWriteEncodedStrip(tiff, 0, data.data(),
                              static_cast<tmsize_t>(std::size_t{rows} * layout.rowBytes)) < 0) {
        error = memory.Error().empty() ? "libtiff cannot encode a strip" : memory.Error();
        return false;
    }
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, 0);
    const std::uint64_t count = TIFFGetStrileByteCount(tiff, 0);
    const std::vector<std::uint8_t>& bytes = memory.Contents();
    if (offset > bytes.size() || count > bytes.size() - offset) {
        error = "libtiff put a coded strip outside its data";
        return false;
    }
    try {
        coded.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
    } catch (const std::bad_alloc&) {
        error = "out of memory for a coded strip";
        return false;
    }
    return true;
}

}  // namespace

TiffStripCoder::TiffStripCoder(TIFF* output, const PictureLayout& layout, std::size_t stripBytes,
                               unsigned threads)
    : output_(output), layout_(layout), threads_(std::max(1u, threads)) {
    const std::size_t byBytes = gatheredBytesLimit / std::max<std::size_t>(stripBytes, 1);
    const std::size_t count = std::clamp<std::size_t>(byBytes, 1, stripsPerThread * threads_);
    strips_.resize(count);
}

bool TiffStripCoder::Add(std::uint32_t strip, std::uint32_t rowCount, const std::uint8_t* rows,
                         std::ptrdiff_t stride) {
    if (!error_.empty()) return false;
    Strip& slot = strips_[gathered_];
    try {
        slot.rows.resize(std::size_t{rowCount} * layout_.rowBytes);
    } catch (const std::bad_alloc&) {
        error_ = "out of memory for a strip of " + std::to_string(layout_.rowBytes) + "-byte rows";
        return false;
    }
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        std::memcpy(slot.rows.data() + std::size_t{i} * layout_.rowBytes,
                    rows + stride * static_cast<std::ptrdiff_t>(i), layout_.rowBytes);
    }
    slot.index = strip;
    slot.rowCount = rowCount;
    gathered_ += 1;
    return gathered_ < strips_.size() || Finish();
}

bool TiffStripCoder::Finish() {
    if (!error_.empty()) return false;
    const std::size_t count = gathered_;
    gathered_ = 0;
    ParallelFor(count, threads_, [this](std::size_t i) {
        Strip& slot = strips_[i];
        slot.error.clear();
        if (!CodeApart(layout_, slot.rowCount, slot.rows, slot.coded, slot.error) &&
            slot.error.empty()) {
            slot.error = "libtiff cannot encode a strip";
        }
    });
    for (std::size_t i = 0; i < count; ++i) {
        Strip& slot = strips_[i];
        if (!slot.error.empty()) {
            error_ = slot.error;
            return false;
        }
        if (TIFFWriteRawStrip(output_, slot.index, slot.coded.data(),
                              static_cast<tmsize_t>(slot.coded.size())) < 0) {
            error_ = "libtiff cannot write a coded strip";
            return false;
        }
    }
    return true;
}

}  // namespace ingrconvert
