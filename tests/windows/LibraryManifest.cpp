// ingr_library_manifest: reads every file of some folders with the built reader library
// (libingr.so, ingr.dll), through its C interface only, and writes one line per file: the
// status of the open and its error, every info field, the colour table, and for each way of
// reading (whole image in stored order, upright, upright with the colours expanded, packed
// bits, stored lines in bands, every tile) the layout, the status, the SHA-256 of the pixels
// and the damage found. The Linux and the Windows builds make it from this one source, so
// the manifest of one build is the reference that the other must match byte for byte (see
// Manifest.h for the command line).
//
// Each way of reading gets a handle of its own, so that its damage counts are its own.
// Limits keep an image at 64 MiB as stored and a read at 64 MiB of pixels, so that the
// hostile inputs among the files cost time in proportion to what they hold; a refusal or a
// read left out is written down like any other result.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Sha256.h"
#include "ingr/ingr.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t manifestImageBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t manifestReadBytes = std::uint64_t{64} << 20;
// Odd, so that bands end inside tile rows and run-length restarts.
constexpr std::uint32_t bandRows = 7;

struct CloseImage {
    void operator()(ingr_image* image) const { ingr_close(image); }
};
using Image = std::unique_ptr<ingr_image, CloseImage>;

// A double by its bits: the same on every runtime, whatever its printf does.
std::string Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[19];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// A text as printable ASCII, anything else as \xXX.
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            out += *c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    return out + '"';
}

ingr_status Open(const fs::path& file, Image& image, ingr_error& error) {
    ingr_limits limits;
    ingr_default_limits(&limits);
    limits.max_image_bytes = manifestImageBytes;
    ingr_image* opened = nullptr;
#if defined(_WIN32)
    // The path as Windows names it, in UTF-16.
    const ingr_status status = ingr_open_file_w(file.c_str(), &limits, &opened, &error);
#else
    const ingr_status status = ingr_open_file(file.c_str(), &limits, &opened, &error);
#endif
    image.reset(opened);
    return status;
}

std::string Error(const ingr_error& error) {
    std::ostringstream out;
    out << error.status << " type " << error.data_type << " field " << Quoted(error.field) << ' '
        << Quoted(error.message);
    return out.str();
}

std::string Info(ingr_image* image) {
    ingr_info info{};
    std::ostringstream out;
    out << " info " << ingr_get_info(image, &info) << " type " << info.data_type << '/'
        << info.tile_type << " tile " << info.tile_size << " size " << info.width << 'x'
        << info.height << " bands " << info.bands << " bits " << info.bits_per_sample << ' '
        << info.sample_format << ' ' << info.bytes_per_sample << " resolution "
        << info.device_resolution << ' ' << Bits(info.dpi) << " orientation "
        << unsigned{info.orientation} << ' ' << Quoted(ingr_orientation_text(info.orientation))
        << " line-headers " << unsigned{info.line_headers} << " version " << unsigned{info.version}
        << " matrix " << unsigned{info.has_matrix};
    for (const double term : info.matrix) out << ' ' << Bits(term);
    out << " min-max " << unsigned{info.has_min_max} << ' ' << Bits(info.minimum) << ' '
        << Bits(info.maximum) << " colour-table " << info.colour_table_type << ' '
        << info.colour_entries << " data-offset " << info.data_offset;

    const std::uint32_t entries = ingr_get_colour_table(image, nullptr, 0);
    std::vector<ingr_rgb> table(entries);
    const std::uint32_t copied = ingr_get_colour_table(image, table.data(), entries);
    std::vector<std::uint8_t> bytes;
    for (const ingr_rgb& entry : table)
        bytes.insert(bytes.end(), {entry.red, entry.green, entry.blue});
    out << " colours " << entries << ' ' << copied << ' '
        << qztest::Sha256Hex(bytes.data(), bytes.size());
    return out.str();
}

std::string Damage(ingr_image* image) {
    ingr_damage damage{};
    std::ostringstream out;
    out << " damage " << ingr_get_damage(image, &damage) << ' ' << damage.kind << " line "
        << damage.line << " decoded " << damage.lines_decoded << '/' << damage.lines_read
        << " tiles " << damage.damaged_tiles << ' ' << Quoted(damage.description);
    return out.str();
}

enum class Way { image, bands, tiles };

// Reads a fresh handle of `file` one way, into a buffer filled with a pattern first, and
// writes down the layout, the status, the pixels' hash and the damage.
std::string ReadOneWay(const fs::path& file, const char* name, Way way, unsigned flags) {
    Image image;
    ingr_error error{};
    std::ostringstream out;
    out << ' ' << name;
    if (Open(file, image, error) != INGR_OK) return out.str() + " cannot open";
    ingr_info info{};
    std::uint32_t width = 0, height = 0, bands = 0, sampleBytes = 0;
    std::size_t rowBytes = 0;
    const ingr_status layout =
        ingr_get_layout(image.get(), flags, &width, &height, &bands, &sampleBytes, &rowBytes);
    out << " layout " << layout << ' ' << width << 'x' << height << 'x' << bands << 'x'
        << sampleBytes << ' ' << rowBytes;
    if (layout != INGR_OK || ingr_get_info(image.get(), &info) != INGR_OK) return out.str();
    if (way == Way::tiles && info.tile_size == 0) return out.str() + " untiled";
    const std::uint64_t total = std::uint64_t{rowBytes} * height;
    if (total > manifestReadBytes) return out.str() + " left out";

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(total), 0xA5);
    ingr_status status = INGR_OK;
    if (way == Way::image) {
        status = ingr_read_image(image.get(), pixels.data(), rowBytes, flags, &error);
    } else if (way == Way::bands) {
        for (std::uint32_t first = 0; first < height && status == INGR_OK; first += bandRows) {
            const std::uint32_t rows = height - first < bandRows ? height - first : bandRows;
            status = ingr_read_rows(image.get(), first, rows, pixels.data() + first * rowBytes,
                                    rowBytes, flags, &error);
        }
    } else {
        // Every tile in grid order, each at its place in the image, so that the whole reads
        // as the stored image does.
        const std::uint32_t size = info.tile_size;
        const std::size_t pixelBytes = std::size_t{bands} * sampleBytes;
        for (std::uint32_t row = 0; row * std::uint64_t{size} < height && status == INGR_OK;
             ++row) {
            for (std::uint32_t column = 0;
                 column * std::uint64_t{size} < width && status == INGR_OK; ++column) {
                std::uint8_t* at = pixels.data() + std::size_t{row} * size * rowBytes +
                                   std::size_t{column} * size * pixelBytes;
                status = ingr_read_tile(image.get(), column, row, at, rowBytes, flags, &error);
            }
        }
    }
    out << " read " << (status == INGR_OK ? std::string("0") : Error(error)) << " sha256 "
        << qztest::Sha256Hex(pixels.data(), pixels.size()) << Damage(image.get());
    return out.str();
}

std::string DescribeRead(const fs::path& file) {
    Image image;
    ingr_error error{};
    std::ostringstream line;
    const ingr_status status = Open(file, image, error);
    line << "open " << Error(error);
    if (status != INGR_OK) {
        line << (image == nullptr ? "" : " handle given on failure");
        return line.str();
    }
    line << Info(image.get());
    image.reset();
    line << ReadOneWay(file, "stored", Way::image, 0)
         << ReadOneWay(file, "upright", Way::image, INGR_READ_UPRIGHT)
         << ReadOneWay(file, "colours", Way::image, INGR_READ_UPRIGHT | INGR_READ_EXPAND_COLOURS)
         << ReadOneWay(file, "packed", Way::image, INGR_READ_PACKED_BITS)
         << ReadOneWay(file, "bands", Way::bands, 0) << ReadOneWay(file, "tiles", Way::tiles, 0);
    return line.str();
}

}  // namespace

int main(int argc, char** argv) {
    return qzmanifest::ManifestMain("ingr_library_manifest", argc, argv, DescribeRead);
}
