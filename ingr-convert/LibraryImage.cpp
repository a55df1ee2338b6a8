/*
 * Opens one input through the reader library, loads its header information and colour table at
 * once, and turns the library's error and damage records into text for the user. Open looks at the
 * name first, so a missing file, a folder or a device is refused in the tool's own words before
 * the library is called. Later reads go through the handle, and Damage fetches what they found
 * when asked. DamageText phrases that record, and DamageWithCounts adds how much came whole.
 */
#include "LibraryImage.h"

#include <algorithm>
#include <cstring>

#include "InputFile.h"
#include "PathText.h"
#if defined(_WIN32)
#include "Utf16.h"
#endif

namespace ingrconvert {

namespace {

// Clearing the record first keeps the message terminated: strncpy fills at most all but the last
// byte, which stays zero. A longer message is cut.
void SetError(ingr_error& error, ingr_status status, const std::string& message) {
    error = ingr_error{};
    error.status = status;
    std::strncpy(error.message, message.c_str(), sizeof error.message - 1);
}

ingr_status OpenByName(const std::string& path, const ingr_limits* limits, ingr_image** image,
                       ingr_error& error) {
#if defined(_WIN32)
    // Any name in any writing system: the library takes the UTF-16 path on Windows.
    const std::optional<std::u16string> wide = Utf8ToUtf16(path);
    if (!wide) {
        SetError(error, INGR_CANNOT_OPEN, "the file name is not valid UTF-8");
        return INGR_CANNOT_OPEN;
    }
    // wchar_t is 16 bits wide on Windows, like char16_t, so the cast leaves the code units as they
    // are.
    return ingr_open_file_w(reinterpret_cast<const wchar_t*>(wide->c_str()), limits, image, &error);
#else
    return ingr_open_file(path.c_str(), limits, image, &error);
#endif
}

}  // namespace

std::unique_ptr<LibraryImage> LibraryImage::Open(const std::string& path, const ingr_limits* limits,
                                                 ingr_error& error) {
    error = ingr_error{};
    if (path.empty()) {
        SetError(error, INGR_CANNOT_OPEN, "the file name is empty");
        return nullptr;
    }
    // The tool's own words for what is not a file, the same as with --module.
    std::error_code status;
    // Asked separately because NotARegularFile returns nothing for a missing name. A symbolic link
    // whose target is gone also ends here, since status() follows links.
    if (std::filesystem::status(PathFromUtf8(path), status).type() ==
        std::filesystem::file_type::not_found) {
        SetError(error, INGR_CANNOT_OPEN, "file not found");
        return nullptr;
    }
    if (const std::optional<std::string> kind = NotARegularFile(PathFromUtf8(path))) {
        SetError(error, INGR_NOT_REGULAR_FILE, *kind);
        return nullptr;
    }
    // Owned from here on, so a failure further down closes the image through the destructor. Plain
    // `new` is needed because std::make_unique cannot reach the private constructor.
    std::unique_ptr<LibraryImage> opened(new LibraryImage);
    if (OpenByName(path, limits, &opened->image_, error) != INGR_OK) return nullptr;
    if (ingr_get_info(opened->image_, &opened->info_) != INGR_OK) {
        SetError(error, INGR_BAD_HEADER, "the library gives no information on the file");
        return nullptr;
    }
    // The call without a buffer only asks for the number of entries; the second one fills the
    // vector sized from it.
    const std::uint32_t entries = ingr_get_colour_table(opened->image_, nullptr, 0);
    if (entries > 0) {
        opened->colourTable_.resize(entries);
        ingr_get_colour_table(opened->image_, opened->colourTable_.data(), entries);
    }
    return opened;
}

LibraryImage::~LibraryImage() {
    ingr_close(image_);
}

// A snapshot of the reads made so far, so call it after the last one. When the query fails the
// result is a zeroed record, not a half-filled one.
ingr_damage LibraryImage::Damage() const {
    ingr_damage damage{};
    if (ingr_get_damage(image_, &damage) != INGR_OK) damage = ingr_damage{};
    return damage;
}

std::string RefusalText(const ingr_error& error) {
    if (error.message[0] != '\0') {
        // strnlen stops at the end of the array, so a message that fills it without a terminator
        // is not read past its end.
        return std::string(error.message, strnlen(error.message, sizeof error.message));
    }
    return ingr_status_text(error.status);
}

std::string ToolRefusalText(const ingr_error& error) {
    std::string text = RefusalText(error);
    if (error.status == INGR_OVER_LIMIT) {
        // The field name picks the option: "imageBytes" leads to --max-bytes, any other field to
        // --max-pixels.
        const bool bytes = std::strncmp(error.field, "imageBytes", sizeof error.field) == 0;
        text += bytes ? "; --max-bytes raises the limit" : "; --max-pixels raises the limit";
    }
    return text;
}

// Rounds up, so partly filled tiles at the right and bottom count: 1000 by 600 with tiles of 256
// gives 4 across and 3 down, 12 in all. Widening to 64 bits before the addition keeps a width near
// the 32-bit maximum from wrapping.
std::uint64_t TileCount(const ingr_info& info) {
    if (info.data_type != 65 || info.tile_size == 0) return 0;
    const std::uint64_t across = (std::uint64_t{info.width} + info.tile_size - 1) / info.tile_size;
    const std::uint64_t down = (std::uint64_t{info.height} + info.tile_size - 1) / info.tile_size;
    return across * down;
}

std::string DamageWithCounts(const ingr_damage& damage, const ingr_info& info) {
    const std::string text = DamageText(damage, info.height);
    if (text.empty()) return text;
    const std::string lines = std::to_string(damage.lines_decoded) + " of " +
                              std::to_string(damage.lines_read) + " lines whole";
    const std::uint64_t tiles = TileCount(info);
    if (tiles == 0) return text + " (" + lines + ")";
    // A tile read more than once counts each time; the count says no more than the grid.
    const std::uint64_t damaged = std::min<std::uint64_t>(damage.damaged_tiles, tiles);
    // The cap above keeps this unsigned subtraction from wrapping: 5 damaged reads in a grid of 4
    // tiles show as 0 of 4 whole.
    return text + " (" + std::to_string(tiles - damaged) + " of " + std::to_string(tiles) +
           " tiles whole, " + lines + " across all tiles)";
}

std::string DamageText(const ingr_damage& damage, std::uint32_t height) {
    if (damage.kind == INGR_DAMAGE_NONE) return {};
    if (damage.description[0] != '\0') {
        return std::string(damage.description,
                           strnlen(damage.description, sizeof damage.description));
    }
    // The library's own sentence is preferred; these say the same where it gives none.
    const std::string line = std::to_string(damage.line);
    // A kind without a case here falls through to the general phrase after the switch, so the
    // caller still gets a text for it. Tile damage is told by its count, the other kinds by line.
    switch (damage.kind) {
        case INGR_DAMAGE_END_OF_DATA:
            return "data ends at line " + line + " of " + std::to_string(height);
        case INGR_DAMAGE_CORRUPT_GROUP4:
            return "corrupt Group 4 data at line " + line;
        case INGR_DAMAGE_CORRUPT_RUNS:
            return "run lengths that do not add up to the line at line " + line;
        case INGR_DAMAGE_BAD_LINE_HEADER:
            return "a bad line header at line " + line;
        case INGR_DAMAGE_UNKNOWN_CODE:
            return "a code of unknown meaning at line " + line;
        case INGR_DAMAGE_BAD_TILE:
            return std::to_string(damage.damaged_tiles) + " tiles outside the file";
        case INGR_DAMAGE_CORRUPT_JPEG:
            return "corrupt JPEG data at line " + line;
        case INGR_DAMAGE_NONE:
            break;
    }
    return "damaged at line " + line;
}

}  // namespace ingrconvert
