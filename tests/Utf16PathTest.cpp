// The POSIX file layer turns the UTF-16 paths of the exports into UTF-8; paths that hold
// no valid UTF-16 name no file. (On Windows the path goes to the system as it is.)
#include <gtest/gtest.h>

#include <string>

#include "core/platform/Utf16Path.h"

namespace {

TEST(Utf16Path, RefusesUnpairedSurrogatesAndEmptyPaths) {
    struct Case {
        const char* name;
        std::u16string path;
        bool converts;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", u"/tmp/a.cit", true, "/tmp/a.cit"},
        {"two-byte and three-byte", u"\u00e4\u20ac", true, "\xC3\xA4\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F5FA", true, "\xF0\x9F\x97\xBA"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", false, ""},
        {"high surrogate at the end", std::u16string(u"a") + char16_t(0xDBFF), false, ""},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), false, ""},
        {"empty", u"", false, ""},
    };
    for (const Case& c : cases) {
        std::string utf8;
        EXPECT_EQ(qz::Utf16PathToUtf8(c.path.c_str(), utf8), c.converts) << c.name;
        if (c.converts) {
            EXPECT_EQ(utf8, c.utf8) << c.name;
        }
    }
}

}  // namespace
