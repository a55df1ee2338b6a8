/*
 * Copies picture strips into one of two sets and, when that set is full, has it coded and written
 * while the other fills. HandOver joins the previous run before it starts the next, so one
 * CodeAndWrite at a time touches the output TIFF and no lock is needed. An error stays in its set
 * until WaitForCoding or Finish moves it to error_, after which Add and Finish refuse at once.
 * Finish must follow the last Add, because the destructor only joins and leaves gathered strips
 * unwritten.
 */
#include "TiffStripCoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "Group4Strip.h"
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
    // As many rows per strip as the image has gives exactly one strip, which CodeApart can then
    // address as strip 0.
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
    // The offset is tested first so that the subtraction cannot wrap. With 1000 bytes held, offset
    // 900 and count 200 fail, since only 100 bytes follow the offset.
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
    // Two sets: one gathered while the other is coded.
    const std::size_t byBytes = gatheredBytesLimit / 2 / std::max<std::size_t>(stripBytes, 1);
    // For 64 KiB strips, half the limit holds 64: 4 threads get sets of 12 strips, 32 threads get
    // 64 rather than 96. A strip above 4 MiB gives 0, raised to 1 so that a set can always take a
    // strip. threads_ is at least 1, which keeps the upper bound from falling below the lower.
    const std::size_t count = std::clamp<std::size_t>(byBytes, 1, stripsPerThread * threads_);
    for (StripSet& set : sets_) set.strips.resize(count);
}

TiffStripCoder::~TiffStripCoder() {
    // Destroying a joinable std::thread ends the process, and the running thread still uses the
    // sets and the output.
    if (coding_.joinable()) coding_.join();
}

bool TiffStripCoder::Add(std::uint32_t strip, std::uint32_t rowCount, const std::uint8_t* rows,
                         std::ptrdiff_t stride) {
    if (!error_.empty()) return false;
    StripSet& set = sets_[gathering_];
    Strip& slot = set.strips[set.count];
    try {
        slot.rows.resize(std::size_t{rowCount} * layout_.rowBytes);
    } catch (const std::bad_alloc&) {
        error_ = "out of memory for a strip of " + std::to_string(layout_.rowBytes) + "-byte rows";
        return false;
    }
    // Rows are packed top first whatever the stride: with 100-byte rows and stride -100, row 2 is
    // read at rows - 200 and stored at offset 200.
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        std::memcpy(slot.rows.data() + std::size_t{i} * layout_.rowBytes,
                    rows + stride * static_cast<std::ptrdiff_t>(i), layout_.rowBytes);
    }
    slot.index = strip;
    slot.rowCount = rowCount;
    set.count += 1;
    // A false result from HandOver concerns the set before this one; this set's own failure shows
    // at a later handover or in Finish.
    return set.count < set.strips.size() || HandOver();
}

bool TiffStripCoder::Finish() {
    if (!error_.empty()) return false;
    if (!WaitForCoding()) return false;
    StripSet& set = sets_[gathering_];
    // Runs on the calling thread with whatever is gathered, possibly nothing. With sets of 12 and
    // 30 strips, two sets were handed over and the last 6 are written here.
    CodeAndWrite(set);
    if (!set.error.empty()) error_ = set.error;
    return error_.empty();
}

bool TiffStripCoder::WaitForCoding() {
    if (coding_.joinable()) coding_.join();
    StripSet& other = sets_[1 - gathering_];
    // The other set's error may be read only after the join, since the coding thread writes it.
    if (!other.error.empty()) error_ = other.error;
    return error_.empty();
}

bool TiffStripCoder::HandOver() {
    if (!WaitForCoding()) return false;
    StripSet& full = sets_[gathering_];
    gathering_ = 1 - gathering_;
    try {
        // Assigning to a joinable std::thread would end the process; WaitForCoding has already
        // joined the old one.
        coding_ = std::thread([this, &full] { CodeAndWrite(full); });
    } catch (const std::system_error&) {
        CodeAndWrite(full);  // no thread to spare: coded here, before more is gathered
    }
    return true;
}

void TiffStripCoder::CodeAndWrite(StripSet& set) {
    const std::size_t count = set.count;
    // Emptied up front, so the set can be gathered into again even when a failure returns early.
    set.count = 0;
    set.error.clear();
    // Each call touches only its own slot, so the calls share no changing data; the output is left
    // to the serial loop below.
    ParallelFor(count, threads_, [this, &set](std::size_t i) {
        Strip& slot = set.strips[i];
        slot.error.clear();
        if (layout_.bitsPerSample == 1) {
            CodeGroup4Strip(layout_.width, slot.rowCount, slot.rows.data(),
                            static_cast<std::ptrdiff_t>(layout_.rowBytes), slot.coded,
                            slot.error);
        } else if (!CodeApart(layout_, slot.rowCount, slot.rows, slot.coded, slot.error) &&
                   slot.error.empty()) {
            // An empty error is what the loop below takes for success, so a failure without a
            // message must be given one.
            slot.error = "libtiff cannot encode a strip";
        }
    });
    // In the order they were handed in.
    for (std::size_t i = 0; i < count; ++i) {
        Strip& slot = set.strips[i];
        // The first failure ends the set: strips before it are already in the output, those after
        // it are dropped.
        if (!slot.error.empty()) {
            set.error = slot.error;
            return;
        }
        if (TIFFWriteRawStrip(output_, slot.index, slot.coded.data(),
                              static_cast<tmsize_t>(slot.coded.size())) < 0) {
            set.error = "libtiff cannot write a coded strip";
            return;
        }
    }
}

}  // namespace ingrconvert
