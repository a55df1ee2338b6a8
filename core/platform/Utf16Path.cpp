/*
 * Decodes UTF-16 units into code points, joining surrogate pairs, and appends each as one to four
 * UTF-8 bytes. The output is cleared first; on an unpaired surrogate it keeps what was converted
 * up to there, so it is usable only after true.
 */
#include "core/platform/Utf16Path.h"

namespace qz {

bool Utf16PathToUtf8(const char16_t* path, std::string& utf8) {
    utf8.clear();
    if (path == nullptr || path[0] == 0) return false;
    for (const char16_t* unit = path; *unit != 0; ++unit) {
        char32_t codePoint = *unit;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // Stays within the string: after a last high surrogate this reads the closing zero,
            // which is no low surrogate.
            const char32_t low = unit[1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            ++unit;
        } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            return false;
        }
        if (codePoint < 0x80) {
            utf8 += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
            utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
            utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (codePoint >> 18));
            utf8 += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return true;
}

}  // namespace qz
