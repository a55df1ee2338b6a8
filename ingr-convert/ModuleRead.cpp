/*
 * Takes one UTF-8 path through the module's probe and then its read, and gathers the answers in
 * one result. The path is checked first, so on a refusal neither module function runs and the
 * status keeps its initial E_FAIL. A failed read is explained by its status alone, a refused path
 * or a missing image block by the problem text, so a caller has to look at both.
 */
#include "ModuleRead.h"

#include <cstdio>
#include <optional>

#include "InputFile.h"
#include "PathText.h"
#include "Utf16.h"

namespace ingrconvert {

static_assert(sizeof(QzChar16) == sizeof(char16_t), "the module takes UTF-16 code units");

ModuleReadResult ReadWithModule(const ModuleEntryPoints& module, const std::string& path) {
    ModuleReadResult result;
    const std::optional<std::u16string> path16 = Utf8ToUtf16(path);
    if (!path16 || path16->empty()) {
        result.problem =
            path.empty() ? "the file name is empty" : "the file name is not valid UTF-8";
        return result;
    }
    if (std::optional<std::string> kind = NotARegularFile(PathFromUtf8(path))) {
        result.problem = std::move(*kind);
        return result;
    }
    // Borrows the buffer of path16, which has to outlive both module calls.
    const auto* modulePath = reinterpret_cast<const QzChar16*>(path16->c_str());
    // The answer is only recorded: the read goes ahead whatever the probe says.
    result.probe = module.canReadFile(modulePath);

    HGLOBAL handle = nullptr;
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
    result.status = module.readImage(modulePath, &handle, &xResolution, &yResolution, description);
    if (result.status != S_OK) return result;
    if (handle == nullptr) {
        result.problem = "the module answered S_OK without an image block";
        return result;
    }
    std::optional<ImageBlock> block = ImageBlock::TakeOver(handle, result.problem);
    if (!block) return result;
    result.block = std::move(*block);
    result.xResolution = xResolution;
    result.yResolution = yResolution;
    result.description =
        Utf16ToUtf8(reinterpret_cast<const char16_t*>(description), QZ_DESCRIPTION_LENGTH);
    return result;
}

std::string StatusName(QzStatus status) {
    switch (status) {
        case S_OK:
            return "S_OK";
        case E_FAIL:
            return "E_FAIL";
        case E_OUTOFMEMORY:
            return "E_OUTOFMEMORY";
        default:
            break;
    }
    // The text takes 11 of the 16 bytes: "0x", eight digits and the terminator. The unsigned cast
    // shows a negative status by its bits, so -1 becomes 0xFFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(status));
    return text;
}

}  // namespace ingrconvert
