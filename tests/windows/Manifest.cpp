/*
 * Turns the files of named folders into a sorted text manifest through a describe callback, and
 * compares a saved manifest with a freshly made one. ManifestMain hands the arguments to Write or
 * Check, and both go through WriteManifest, where ReadRoot adds each folder's lines to one map
 * before the output is opened. Check gets its folders from the reference, so their paths must also
 * resolve where the check runs. The exit status is 0 for success, 1 for a failed or differing run
 * and 2 for a bad command line.
 */
#include "Manifest.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qzmanifest {

namespace {

namespace fs = std::filesystem;

struct Root {
    std::string name;
    std::string folder;  // as given: UTF-8, absolute on the current drive
};

// The "file" lines of one folder, keyed by ROOT/NAME; regular files only, in name order.
bool ReadRoot(const Root& root, DescribeFile describe, std::map<std::string, std::string>& lines) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::u8path(root.folder), error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // If the folder can't be opened, the iterator equals the end iterator, so the loop is skipped
    // and the error is reported here together with the empty case.
    if (error || files.empty()) {
        std::fprintf(stderr, "no files in %s (%s)\n", root.folder.c_str(), root.name.c_str());
        return false;
    }
    // Directory order is unspecified; the map's key order is what makes the output repeatable. Two
    // roots with the same name share keys, and the later file replaces the earlier one.
    for (const fs::path& file : files) {
        lines[root.name + "/" + Utf8(file.filename())] = describe(file);
    }
    return true;
}

bool WriteManifest(const std::string& output, const std::vector<Root>& roots, DescribeFile describe,
                   std::map<std::string, std::string>& lines) {
    bool complete = true;
    // ReadRoot stands left of && so that it still runs after an earlier folder has failed; the
    // other way round, the remaining folders would be skipped.
    for (const Root& root : roots) complete = ReadRoot(root, describe, lines) && complete;
    // Binary mode keeps '\n' as one byte on Windows, which a byte-for-byte comparison across
    // platforms needs.
    std::ofstream out(fs::u8path(output), std::ios::binary);
    for (const Root& root : roots) out << "root " << root.name << ' ' << root.folder << '\n';
    for (const auto& [name, line] : lines) out << "file " << name << ' ' << line << '\n';
    // Closing first flushes the buffer, so a late write failure shows in the stream state tested
    // next.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return false;
    }
    return complete;
}

int Write(const std::string& output, const std::vector<std::string>& arguments,
          DescribeFile describe) {
    std::vector<Root> roots;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        // The first '=' splits, so "a=b=c" gives name "a" and folder "b=c"; "=x" is refused
        // because the name would be empty.
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "not NAME=FOLDER: %s\n", argument.c_str());
            return 2;
        }
        roots.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    std::map<std::string, std::string> lines;
    if (!WriteManifest(output, roots, describe, lines)) return 1;
    std::cout << lines.size() << " files in " << output << '\n';
    return 0;
}

int Check(const std::string& reference, const std::string& output, DescribeFile describe) {
    std::ifstream in(fs::u8path(reference), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read the reference %s\n", reference.c_str());
        return 1;
    }
    std::vector<Root> roots;
    std::map<std::string, std::string> expected;
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        std::string kind;
        std::string name;
        fields >> kind >> name;
        std::string rest;
        // Takes the remainder of the line whole, so spaces inside a folder path or a description
        // survive.
        std::getline(fields >> std::ws, rest);
        if (kind == "root") roots.push_back({name, rest});
        if (kind == "file") expected[name] = rest;
    }
    if (roots.empty() || expected.empty()) {
        std::fprintf(stderr, "the reference %s lists nothing\n", reference.c_str());
        return 1;
    }

    std::map<std::string, std::string> actual;
    // Starts from WriteManifest's result, so an unreadable folder or failed write fails the check
    // even when the lines agree.
    bool same = WriteManifest(output, roots, describe, actual);
    for (const auto& [name, line] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            std::printf("missing: %s\n", name.c_str());
            same = false;
        } else if (found->second != line) {
            std::printf("differs: %s\n  expected %s\n  got      %s\n", name.c_str(), line.c_str(),
                        found->second.c_str());
            same = false;
        }
    }
    // The loop above visits only expected names, so files that are new need this second pass.
    for (const auto& [name, line] : actual) {
        if (expected.count(name) == 0) {
            std::printf("not in the reference: %s %s\n", name.c_str(), line.c_str());
            same = false;
        }
    }
    std::cout << expected.size() << " files compared with " << reference << ": "
              << (same ? "all the same" : "DIFFERENCES") << '\n';
    return same ? 0 : 1;
}

}  // namespace

std::string Utf8(const fs::path& path) {
    // In C++20 u8string() yields char8_t, which std::string can't take directly, so the bytes are
    // copied across unchanged.
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

int ManifestMain(const char* tool, int argc, char** argv, DescribeFile describe) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 3 && arguments[0] == "write") {
        return Write(arguments[1], std::vector<std::string>(arguments.begin() + 2, arguments.end()),
                     describe);
    }
    if (arguments.size() == 3 && arguments[0] == "check") {
        return Check(arguments[1], arguments[2], describe);
    }
    std::fprintf(stderr,
                 "usage: %s write MANIFEST NAME=FOLDER...\n"
                 "       %s check REFERENCE MANIFEST\n",
                 tool, tool);
    return 2;
}

}  // namespace qzmanifest
