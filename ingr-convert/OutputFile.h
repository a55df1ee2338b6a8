// Writing one output so that nothing is lost: the writer puts the bytes into a temporary
// file in the target folder as it makes them, which is flushed to the disk and renamed
// over the output name only once it is complete, and removed on any failure. An existing
// output (a symbolic link of that name included, even one that points nowhere) is kept
// unless replacing was asked for, and then the name is replaced, never followed; the input
// of a conversion is never replaced.
#ifndef INGR_CONVERT_OUTPUT_FILE_H
#define INGR_CONVERT_OUTPUT_FILE_H

#include <filesystem>
#include <functional>
#include <string>

#include "OutputSink.h"

namespace ingrconvert {

// Empty when `output` may be written for `input`; otherwise why not.
std::string CheckOutputTarget(const std::filesystem::path& input,
                              const std::filesystem::path& output, bool replaceExisting);

// Puts the whole file into the sink it is given; false, with `error` set, on failure.
using OutputWriter = std::function<bool(OutputSink& sink, std::string& error)>;

// False, with `error` set and no file left behind, when the output cannot be written.
bool WriteOutputFile(const std::filesystem::path& output, const OutputWriter& write,
                     std::string& error);

}  // namespace ingrconvert

#endif
