// Writing one output so that nothing is lost: the bytes go to a temporary file in the
// target folder, which is renamed over the output name only once it is complete, and
// removed on any failure. An existing output is kept unless replacing was asked for, and
// the input of a conversion is never replaced.
#ifndef INGR_CONVERT_OUTPUT_FILE_H
#define INGR_CONVERT_OUTPUT_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ingrconvert {

// Empty when `output` may be written for `input`; otherwise why not.
std::string CheckOutputTarget(const std::filesystem::path& input,
                              const std::filesystem::path& output, bool replaceExisting);

// False, with `error` set and no file left behind, when the output cannot be written.
bool WriteOutputFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes,
                     std::string& error);

}  // namespace ingrconvert

#endif
