#include "OutputFile.h"

#include "PathText.h"
#include "TemporaryFile.h"

namespace ingrconvert {

std::string CheckOutputTarget(const std::filesystem::path& input,
                              const std::filesystem::path& output, bool replaceExisting) {
    std::error_code status;
    // The name itself, not what a link of that name points to: the rename replaces names.
    const std::filesystem::file_status name = std::filesystem::symlink_status(output, status);
    if (status && name.type() != std::filesystem::file_type::not_found) {
        return "cannot look at " + PathToUtf8(output) + ": " + status.message();
    }
    if (!std::filesystem::exists(name)) return {};
    if (std::filesystem::equivalent(input, output, status)) {
        return "the output " + PathToUtf8(output) + " is the input itself";
    }
    if (std::filesystem::is_directory(name)) {
        return "the output " + PathToUtf8(output) + " is a folder";
    }
    if (!replaceExisting) {
        return "the output " + PathToUtf8(output) + " exists already (--force replaces it)";
    }
    return {};
}

bool WriteOutputFile(const std::filesystem::path& output, const OutputWriter& write,
                     std::string& error) {
    std::string reason;
    const std::unique_ptr<TemporaryFile> file =
        TemporaryFile::CreateIn(output.parent_path(), reason);
    if (!file) {
        error = "cannot create a file in " +
                (output.has_parent_path() ? PathToUtf8(output.parent_path()) : std::string(".")) +
                " to write " + PathToUtf8(output.filename()) + ": " + reason;
        return false;
    }
    // The file removes itself on every path that does not put it in place. A failed write
    // says more than what the encoder made of it.
    const bool written = write(*file, error);
    if (!file->Error().empty()) {
        error = "cannot write " + PathToUtf8(output) + ": " + file->Error();
        return false;
    }
    if (!written) return false;
    if (!file->PutInPlace(output, reason)) {
        error = "cannot put " + PathToUtf8(output) + " in place: " + reason;
        return false;
    }
    return true;
}

}  // namespace ingrconvert
