/*
 * Sorts a name by asking the file system first and opening it with the library only once it is
 * known to be a regular file.
 */
#include "NameKind.h"

#include <filesystem>

#include "InputFile.h"
#include "LibraryImage.h"
#include "PathText.h"

namespace ingrconvert {

NameKind LookAtName(const std::string& name) {
    const std::filesystem::path path = PathFromUtf8(name);
    // With an error code, status() reports failure through the type it returns instead of
    // throwing.
    std::error_code status;
    const std::filesystem::file_type type = std::filesystem::status(path, status).type();
    if (type == std::filesystem::file_type::not_found) return NameKind::missing;
    if (type == std::filesystem::file_type::directory) return NameKind::folder;
    if (NotARegularFile(path)) return NameKind::notAFile;
    if (type != std::filesystem::file_type::regular) return NameKind::otherFile;
    ingr_error error{};
    if (LibraryImage::Open(name, nullptr, error)) return NameKind::intergraphFile;
    // These refusals come after the header was recognised, so an unsupported data type still
    // counts as an Intergraph file.
    const bool header = error.status == INGR_UNSUPPORTED_TYPE || error.status == INGR_BAD_HEADER ||
                        error.status == INGR_OVER_LIMIT;
    return header ? NameKind::intergraphFile : NameKind::otherFile;
}

}  // namespace ingrconvert
