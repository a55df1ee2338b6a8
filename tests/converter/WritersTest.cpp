// The PNG and TIFF writers on bitmap blocks built by hand, for the layouts that the samples
// cannot show while a data type is not read yet: 1-bit images (Group 4 in TIFF, 1-bit grey
// in PNG) and palettes that are not grey.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "Conversion.h"
#include "DecodedImage.h"
#include "OutputFormat.h"
#include "ToolRunner.h"

namespace qztest {

namespace {

// Red first, as the palettes in the cases are written; BuildBlock reverses this to blue, green,
// red when it stores an entry.
struct Rgb {
    std::uint8_t r, g, b;
};

// A bottom-up block of the given depth whose pixel (x, y) has palette index or grey
// `pattern(x, y)`; 24-bit pixels take the value in all three bytes.
Bytes BuildBlock(std::int32_t width, std::int32_t height, std::uint16_t bits,
                 const std::vector<Rgb>& palette, std::uint8_t (*pattern)(int, int)) {
    // Rows are padded to whole 4-byte words: 37 pixels of 1 bit give (37 + 31) / 32 = 2 words, 8
    // bytes; 13 pixels of 8 bits give 16 bytes; one 24-bit pixel gives 4.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // The header fields not set below stay zero. Zero compression means plain pixels, and zero
    // colours used means a full palette, so `palette` must hold 2 entries at 1 bit, 256 at 8 bits
    // and none at 24.
    Bytes block(40);
    PutLE32At(block, 0, 40);
    PutLE32At(block, 4, static_cast<std::uint32_t>(width));
    // A positive height is what marks the rows as stored bottom-up.
    PutLE32At(block, 8, static_cast<std::uint32_t>(height));
    PutLE16At(block, 12, 1);
    PutLE16At(block, 14, bits);
    PutLE32At(block, 20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
    for (const Rgb& c : palette) block.insert(block.end(), {c.b, c.g, c.r, 0});
    // The pixels follow the palette: at byte 48 for 1 bit, 1064 for 8 bits, 40 for 24 bits. Taken
    // before the resize, which moves the end of the block.
    const std::size_t pixels = block.size();
    // The zero fill matters: 1-bit pixels are only ever OR-ed in, and the padding is never
    // written.
    block.resize(pixels + stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Row 0 of the pattern is the top of the picture and so goes last: with 9 rows, y = 0
        // lands in stored row 8. The pointer is taken only after the last resize, which may move
        // the storage.
        std::uint8_t* row = &block[pixels + static_cast<std::size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = pattern(x, y);
            const auto ux = static_cast<std::size_t>(x);
            if (bits == 1) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                if (v != 0) row[ux / 8] |= static_cast<std::uint8_t>(0x80u >> (ux % 8));
            } else if (bits == 8) {
                row[ux] = v;
            } else {
                // Equal bytes make a grey pixel, so this pattern cannot show red and blue
                // exchanged.
                row[3 * ux] = row[3 * ux + 1] = row[3 * ux + 2] = v;
            }
        }
    }
    return block;
}

// Cells 3 wide and 2 high, so that their edges also fall inside bytes: (4, 2) gives (1 + 1) % 2 =
// 0 and (4, 0) gives 1. The result is only 0 or 1, as a 1-bit block needs.
std::uint8_t Checker(int x, int y) {
    return static_cast<std::uint8_t>(((x / 3) + (y / 2)) % 2);
}
// Columns of 0, 1, 2, 3 repeated, so an 8-bit block uses only the first four palette entries.
std::uint8_t Stripes(int x, int) {
    return static_cast<std::uint8_t>(x % 4);
}

// A block and the form each writer must choose for it, in the constants of libpng and libtiff.
struct WriterCase {
    const char* name;
    Bytes block;
    int pngBitDepth;
    int pngColourType;
    int tiffCompression;
    int tiffPhotometric;
};

// Each block is written as PNG and as TIFF, decoded again and compared with the picture read
// straight from the block. That comparison is of pixels alone, so the facts read from each file
// separately pin down the chosen depth, colour type, compression and photometric.
TEST(ConverterWriters, PngAndTiffShowTheBlocksPicture) {
    const std::vector<Rgb> whiteBlack = {{255, 255, 255}, {0, 0, 0}};
    const std::vector<Rgb> blackWhite = {{0, 0, 0}, {255, 255, 255}};
    const std::vector<Rgb> twoColours = {{200, 30, 30}, {20, 40, 220}};
    // Entries 1 to 3 are the colours that Stripes reaches; index 0 and the rest stay black.
    std::vector<Rgb> colourPalette(256, Rgb{0, 0, 0});
    colourPalette[1] = {255, 0, 0};
    colourPalette[2] = {0, 255, 0};
    colourPalette[3] = {0, 0, 255};
    // Grey levels that are the indices themselves (the lines go to the encoders as they
    // lie in the block), and the same greys in the other order (each line is made over).
    std::vector<Rgb> greyRamp(256);
    std::vector<Rgb> greysReversed(256);
    // The counter is wider than a byte because a std::uint8_t could never reach 256. Index 3
    // becomes grey 3 in the ramp and grey 252 in the reversed palette.
    for (std::size_t i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        greyRamp[i] = {level, level, level};
        greysReversed[i] = {static_cast<std::uint8_t>(255 - level),
                            static_cast<std::uint8_t>(255 - level),
                            static_cast<std::uint8_t>(255 - level)};
    }
    // Widths 37, 33 and 21 end partway through a byte, and 13 bytes leave 3 of padding, so a
    // writer that takes padding for pixels or drops the last few is noticed. The order of a black
    // and white palette decides the TIFF photometric, while 1-bit TIFFs are Group 4 even in two
    // colours.
    const WriterCase cases[] = {
        {"1-bit white/black, 37 wide", BuildBlock(37, 9, 1, whiteBlack, Checker), 1,
         PNG_COLOR_TYPE_GRAY, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE},
        {"1-bit black/white", BuildBlock(33, 4, 1, blackWhite, Checker), 1, PNG_COLOR_TYPE_GRAY,
         COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK},
        {"1-bit two colours", BuildBlock(8, 3, 1, twoColours, Checker), 1, PNG_COLOR_TYPE_PALETTE,
         COMPRESSION_CCITTFAX4, PHOTOMETRIC_PALETTE},
        // A palette of one grey: every pixel that grey, whatever its bit.
        {"1-bit white/white", BuildBlock(21, 3, 1, {{255, 255, 255}, {255, 255, 255}}, Checker), 1,
         PNG_COLOR_TYPE_GRAY, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE},
        {"1-bit black/black", BuildBlock(21, 3, 1, {{0, 0, 0}, {0, 0, 0}}, Checker), 1,
         PNG_COLOR_TYPE_GRAY, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK},
        {"8-bit colour palette", BuildBlock(13, 5, 8, colourPalette, Stripes), 8,
         PNG_COLOR_TYPE_PALETTE, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_PALETTE},
        {"8-bit grey ramp", BuildBlock(13, 5, 8, greyRamp, Stripes), 8, PNG_COLOR_TYPE_GRAY,
         COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK},
        {"8-bit greys reversed", BuildBlock(13, 5, 8, greysReversed, Stripes), 8,
         PNG_COLOR_TYPE_GRAY, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK},
        {"1 x 1 24-bit", BuildBlock(1, 1, 24, {}, Stripes), 8, PNG_COLOR_TYPE_RGB,
         COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB},
    };
    const ScratchFolder scratch;
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<ingrconvert::DibImage> image =
            ingrconvert::DibImage::Parse(c.block, error);
        // Has to stop the test, as `image` is dereferenced below.
        ASSERT_TRUE(image) << error;
        // The reference comes from the block itself and not from `image`, so a mistake in parsing
        // shows up as well.
        const DecodedImage want = PictureOfBlock(c.block);
        ingrconvert::MemorySink png;
        ASSERT_TRUE(ingrconvert::WriteModuleImage(ingrconvert::OutputFormat::png, c.block, *image,
                                                  300, 300, png, error))
            << error;
        EXPECT_EQ(ComparePictures(DecodePng(png.Contents()), want), "");
        const PngFacts pngFacts = ReadPngFacts(png.Contents());
        EXPECT_EQ(pngFacts.bitDepth, c.pngBitDepth);
        EXPECT_EQ(pngFacts.colourType, c.pngColourType);
        EXPECT_EQ(pngFacts.xPixelsPerMetre, 11811u);  // 300 / 0.0254, rounded

        ingrconvert::MemorySink tiff;
        ASSERT_TRUE(ingrconvert::WriteModuleImage(ingrconvert::OutputFormat::tiff, c.block, *image,
                                                  300, 300, tiff, error))
            << error;
        // The TIFF helpers read from a path, so the bytes go through a file, which each case
        // overwrites.
        const std::filesystem::path path = scratch.Path() / "out.tif";
        WriteFileBytes(path, tiff.Contents());
        EXPECT_EQ(ComparePictures(DecodeTiff(path), want), "");
        const TiffFacts tiffFacts = ReadTiffFacts(path);
        EXPECT_EQ(tiffFacts.compression, c.tiffCompression);
        EXPECT_EQ(tiffFacts.photometric, c.tiffPhotometric);
        // The resolution stays in the unit it was given in, unlike PNG's pixels per metre; 300 is
        // exact as a float, so equality holds.
        EXPECT_EQ(tiffFacts.yResolution, 300.0f);
    }
}

struct TiffStrips {
    std::uint32_t strips = 0;
    std::uint32_t rowsPerStrip = 0;
    bool hasSampleFormat = false;
};

TiffStrips ReadTiffStrips(const std::filesystem::path& path) {
    TiffStrips facts;
    TIFF* tiff = TIFFOpen(path.string().c_str(), "r");
    // The zero defaults returned here match no case, so a file that does not open fails the
    // caller's checks.
    if (tiff == nullptr) return facts;
    facts.strips = TIFFNumberOfStrips(tiff);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &facts.rowsPerStrip);
    std::uint16_t sampleFormat = 0;
    // TIFFGetField returns 0 for a tag that is absent, where TIFFGetFieldDefaulted would supply a
    // default; the result, not the value, is what counts.
    facts.hasSampleFormat = TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat) != 0;
    TIFFClose(tiff);
    return facts;
}

// The module's picture is in memory whole: its Group 4 TIFF is one strip, as fax readers
// expect, and its Deflate TIFF in libtiff's default strips of about 8 KB, neither with a
// SampleFormat tag; pictures the library reads are written in strips of about 64 KiB.
TEST(ConverterWriters, TheModulesTiffKeepsItsStrips) {
    const ScratchFolder scratch;
    const std::vector<Rgb> whiteBlack = {{255, 255, 255}, {0, 0, 0}};
    std::vector<Rgb> greyRamp(256);
    for (std::size_t i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        greyRamp[i] = {level, level, level};
    }
    struct StripCase {
        const char* name;
        Bytes block;
        std::uint32_t rowsPerStrip;
    };
    // 1000-byte rows: 65 to a strip of 64 KiB, 8 to one of 8 KB.
    const StripCase cases[] = {
        {"1-bit", BuildBlock(8000, 300, 1, whiteBlack, Checker), 300},
        {"8-bit grey", BuildBlock(1000, 300, 8, greyRamp, Stripes), 8},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<ingrconvert::DibImage> image =
            ingrconvert::DibImage::Parse(c.block, error);
        ASSERT_TRUE(image) << error;
        ingrconvert::MemorySink tiff;
        ASSERT_TRUE(ingrconvert::WriteModuleImage(ingrconvert::OutputFormat::tiff, c.block, *image,
                                                  300, 300, tiff, error))
            << error;
        const std::filesystem::path path = scratch.Path() / "strips.tif";
        WriteFileBytes(path, tiff.Contents());
        EXPECT_EQ(ComparePictures(DecodeTiff(path), PictureOfBlock(c.block)), "");
        const TiffStrips facts = ReadTiffStrips(path);
        EXPECT_EQ(facts.rowsPerStrip, c.rowsPerStrip);
        // Rounded up for a shorter last strip: 8 rows a strip give 307 / 8 = 38 strips, the last
        // of 4 rows, and 300 rows a strip give 1.
        EXPECT_EQ(facts.strips, (300 + c.rowsPerStrip - 1) / c.rowsPerStrip);
        EXPECT_FALSE(facts.hasSampleFormat);
    }
}

// Parsing accepts a width of zero, so the refusal has to come from the PNG and TIFF writers.
TEST(ConverterWriters, AnImageWithoutPixelsIsRefusedByPngAndTiffButKeptByBmp) {
    // With no width the stride is 0, so the block is just header and palette: 40 + 256 * 4 = 1064
    // bytes.
    const Bytes block = BuildBlock(0, 7, 8, std::vector<Rgb>(256, Rgb{1, 1, 1}), Stripes);
    std::string error;
    const std::optional<ingrconvert::DibImage> image = ingrconvert::DibImage::Parse(block, error);
    ASSERT_TRUE(image) << error;
    for (const auto format : {ingrconvert::OutputFormat::png, ingrconvert::OutputFormat::tiff}) {
        // Cleared so that the message of the PNG round cannot satisfy the check in the TIFF round.
        error.clear();
        ingrconvert::MemorySink refused;
        EXPECT_FALSE(ingrconvert::WriteModuleImage(format, block, *image, 0, 0, refused, error));
        EXPECT_NE(error.find("0 x 7 pixels"), std::string::npos) << error;
    }
    ingrconvert::MemorySink bmp;
    ASSERT_TRUE(ingrconvert::WriteModuleImage(ingrconvert::OutputFormat::bmp, block, *image, 0, 0,
                                              bmp, error));
    // A BMP file is a 14-byte file header followed by the block, which must come through byte for
    // byte.
    EXPECT_EQ(Bytes(bmp.Contents().begin() + 14, bmp.Contents().end()), block);
}

}  // namespace

}  // namespace qztest
