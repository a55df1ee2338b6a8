#include "OutputFile.h"

#include <atomic>
#include <fstream>
#include <random>

#include "PathText.h"

namespace ingrconvert {

namespace {

// A name no other writer uses: a random part, fixed per run, and a counter for the files
// of this run. It starts with a dot so that a listing does not show it while it exists.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& output) {
    static const std::uint64_t runTag =
        std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32);
    static std::atomic<std::uint64_t> counter{0};
    // Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) about "." + string.
    std::string name = ".";
    name += PathToUtf8(output.filename());
    name += '.';
    name += std::to_string(runTag);
    name += '-';
    name += std::to_string(counter++);
    name += ".tmp";
    return output.parent_path() / PathFromUtf8(name);
}

}  // namespace

std::string CheckOutputTarget(const std::filesystem::path& input,
                              const std::filesystem::path& output, bool replaceExisting) {
    std::error_code status;
    const bool exists = std::filesystem::exists(output, status);
    if (status) return "cannot look at " + PathToUtf8(output) + ": " + status.message();
    if (!exists) return {};
    if (std::filesystem::equivalent(input, output, status)) {
        return "the output " + PathToUtf8(output) + " is the input itself";
    }
    if (std::filesystem::is_directory(output, status)) {
        return "the output " + PathToUtf8(output) + " is a folder";
    }
    if (!replaceExisting) {
        return "the output " + PathToUtf8(output) + " exists already (--force replaces it)";
    }
    return {};
}

bool WriteOutputFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    const std::filesystem::path temporary = TemporaryNameBeside(output);
    std::error_code ignored;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            error = "cannot create a file in " + PathToUtf8(output.parent_path()) + " to write " +
                    PathToUtf8(output.filename());
            return false;
        }
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, ignored);
            error = "cannot write " + PathToUtf8(output) + " (is the disk full?)";
            return false;
        }
    }
    std::error_code status;
    std::filesystem::rename(temporary, output, status);
    if (status) {
        std::filesystem::remove(temporary, ignored);
        error = "cannot put " + PathToUtf8(output) + " in place: " + status.message();
        return false;
    }
    return true;
}

}  // namespace ingrconvert
