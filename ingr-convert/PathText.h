// File names as the tool handles them: UTF-8 text on the command line and in messages,
// std::filesystem paths for the file system (wide on Windows, bytes elsewhere).
#ifndef INGR_CONVERT_PATH_TEXT_H
#define INGR_CONVERT_PATH_TEXT_H

#include <filesystem>
#include <string>

namespace ingrconvert {

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace ingrconvert

#endif
