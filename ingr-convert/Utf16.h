// UTF-8 (the tool's own strings and command line) to and from UTF-16 (what the module
// takes as a path and hands back as a description).
#ifndef INGR_CONVERT_UTF16_H
#define INGR_CONVERT_UTF16_H

#include <optional>
#include <string>

namespace ingrconvert {

// Nothing when `utf8` is not well-formed UTF-8: such a name cannot be handed to the module.
std::optional<std::u16string> Utf8ToUtf16(const std::string& utf8);

// Stops at the first zero unit or after `maxUnits`; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits);

}  // namespace ingrconvert

#endif
