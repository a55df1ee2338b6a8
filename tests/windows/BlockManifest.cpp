// qz_block_manifest: reads every file of some folders with the built module, through its
// exports, and writes one line per file: what qzCanReadFileW answered, the status of
// qzReadImageW and, on S_OK, the resolutions, the description and the size and SHA-256 of
// the bitmap block. The Linux and the Windows builds make it from this one source, so the
// manifest of one build is the reference that the other must match byte for byte (see
// Manifest.h for the command line).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "Manifest.h"
#include "Sha256.h"
#include "qzrdINGR/qzrdINGR.h"

namespace {

namespace fs = std::filesystem;

using ApiPath = std::basic_string<QzChar16>;

ApiPath ToApiPath(const fs::path& path) {
    const std::u16string utf16 = path.u16string();
    return ApiPath(utf16.begin(), utf16.end());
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

}  // namespace

int main(int argc, char** argv) {
    return qzmanifest::ManifestMain("qz_block_manifest", argc, argv, DescribeRead);
}
