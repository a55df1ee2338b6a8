// qz_block_manifest: reads every file of some folders with the built module, through its
// exports, and writes one line per file: what qzCanReadFileW answered, the status of
// qzReadImageW and, on S_OK, the resolutions, the description and the size and SHA-256 of
// the bitmap block. The Linux and the Windows builds make it from this one source, so the
// manifest of one build is the reference that the other must match byte for byte.
//
//   qz_block_manifest write MANIFEST NAME=FOLDER...
//   qz_block_manifest check REFERENCE MANIFEST
//
// `check` takes its folders from the "root" lines of REFERENCE, writes its own MANIFEST and
// names every file whose line differs, is missing or is new. It fails when any does, and
// when a folder holds no file, so that an empty comparison never passes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Sha256.h"
#include "qzrdINGR/qzrdINGR.h"

namespace {

namespace fs = std::filesystem;

struct Root {
    std::string name;
    std::string folder;  // as given: UTF-8, absolute on the current drive
};

using ApiPath = std::basic_string<QzChar16>;

ApiPath ToApiPath(const fs::path& path) {
    const std::u16string utf16 = path.u16string();
    return ApiPath(utf16.begin(), utf16.end());
}

std::string Utf8(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string Hex32(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The description as printable ASCII, anything else as \uXXXX.
std::string Printable(const QzChar16* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

// Everything the module gives for one file, on one line.
std::string DescribeRead(const fs::path& file) {
    const ApiPath path = ToApiPath(file);
    std::ostringstream line;
    line << "probe " << qzCanReadFileW(path.c_str());

    const HGLOBAL sentinelHandle = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5EED));
    constexpr std::int32_t sentinelResolution = -12345;
    constexpr QzChar16 sentinelUnit = 0x23;
    HGLOBAL bitmap = sentinelHandle;
    std::int32_t xResolution = sentinelResolution;
    std::int32_t yResolution = sentinelResolution;
    QzChar16 description[QZ_DESCRIPTION_LENGTH];
    std::fill(std::begin(description), std::end(description), sentinelUnit);
    const QzStatus status =
        qzReadImageW(path.c_str(), &bitmap, &xResolution, &yResolution, description);
    line << " status " << Hex32(static_cast<std::uint32_t>(status));
    if (status != S_OK) {
        const bool untouched = bitmap == sentinelHandle && xResolution == sentinelResolution &&
                               yResolution == sentinelResolution &&
                               std::all_of(std::begin(description), std::end(description),
                                           [](QzChar16 unit) { return unit == sentinelUnit; });
        line << (untouched ? " results untouched" : " results written on failure");
        return line.str();
    }

    line << " resolution " << xResolution << ' ' << yResolution << " description \""
         << Printable(description, QZ_DESCRIPTION_LENGTH) << '"';
    const std::size_t size = GlobalSize(bitmap);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(bitmap));
    if (bytes == nullptr) {
        line << " block cannot be locked";
    } else {
        line << " block " << size << " sha256 " << qztest::Sha256Hex(bytes, size);
        if (GlobalUnlock(bitmap) != 0) line << " handed back locked";
    }
    if (GlobalFree(bitmap) != nullptr) line << " cannot be freed";
    return line.str();
}

// The "file" lines of one folder, keyed by ROOT/NAME; regular files only, in name order.
bool ReadRoot(const Root& root, std::map<std::string, std::string>& lines) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::u8path(root.folder), error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "no files in %s (%s)\n", root.folder.c_str(), root.name.c_str());
        return false;
    }
    for (const fs::path& file : files) {
        lines[root.name + "/" + Utf8(file.filename())] = DescribeRead(file);
    }
    return true;
}

bool WriteManifest(const std::string& output, const std::vector<Root>& roots,
                   std::map<std::string, std::string>& lines) {
    bool complete = true;
    for (const Root& root : roots) complete = ReadRoot(root, lines) && complete;
    std::ofstream out(fs::u8path(output), std::ios::binary);
    for (const Root& root : roots) out << "root " << root.name << ' ' << root.folder << '\n';
    for (const auto& [name, line] : lines) out << "file " << name << ' ' << line << '\n';
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return false;
    }
    return complete;
}

int Write(const std::string& output, const std::vector<std::string>& arguments) {
    std::vector<Root> roots;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "not NAME=FOLDER: %s\n", argument.c_str());
            return 2;
        }
        roots.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    std::map<std::string, std::string> lines;
    if (!WriteManifest(output, roots, lines)) return 1;
    std::cout << lines.size() << " files in " << output << '\n';
    return 0;
}

int Check(const std::string& reference, const std::string& output) {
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
        std::getline(fields >> std::ws, rest);
        if (kind == "root") roots.push_back({name, rest});
        if (kind == "file") expected[name] = rest;
    }
    if (roots.empty() || expected.empty()) {
        std::fprintf(stderr, "the reference %s lists nothing\n", reference.c_str());
        return 1;
    }

    std::map<std::string, std::string> actual;
    bool same = WriteManifest(output, roots, actual);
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

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 3 && arguments[0] == "write") {
        return Write(arguments[1],
                     std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    }
    if (arguments.size() == 3 && arguments[0] == "check") return Check(arguments[1], arguments[2]);
    std::fprintf(stderr,
                 "usage: qz_block_manifest write MANIFEST NAME=FOLDER...\n"
                 "       qz_block_manifest check REFERENCE MANIFEST\n");
    return 2;
}
