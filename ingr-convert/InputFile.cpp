#include "InputFile.h"

namespace ingrconvert {

std::optional<std::string> NotARegularFile(const std::filesystem::path& path) {
    std::error_code status;
    // Follows symbolic links: a link to a regular file is read like the file.
    const std::filesystem::file_type type = std::filesystem::status(path, status).type();
    switch (type) {
        case std::filesystem::file_type::regular:
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
            return std::nullopt;
        case std::filesystem::file_type::directory:
            return "is a folder, not a file";
        default:
            return "not a regular file";
    }
}

}  // namespace ingrconvert
