// The manifest tools' common part: one line per file of some folders, written by one build
// and checked by another, so that two builds that must read alike are compared byte for byte.
//
//   TOOL write MANIFEST NAME=FOLDER...
//   TOOL check REFERENCE MANIFEST
//
// `check` takes its folders from the "root" lines of REFERENCE, writes its own MANIFEST and
// names every file whose line differs, is missing or is new. It fails when any does, and
// when a folder holds no file, so that an empty comparison never passes.
#ifndef QZ_TESTS_WINDOWS_MANIFEST_H
#define QZ_TESTS_WINDOWS_MANIFEST_H

#include <filesystem>
#include <string>

namespace qzmanifest {

// What a build makes of one file, on one line.
using DescribeFile = std::string (*)(const std::filesystem::path& file);

// Runs the command line above; `tool` names the program in its usage text.
int ManifestMain(const char* tool, int argc, char** argv, DescribeFile describe);

std::string Utf8(const std::filesystem::path& path);

}  // namespace qzmanifest

#endif
