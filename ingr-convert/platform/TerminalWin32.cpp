// The terminal and the command line on Windows: the words are taken as UTF-16 from the
// system, since the narrow argv of main cannot hold every file name.
// shellapi.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <io.h>
#include <stdio.h>

#include "../Terminal.h"
#include "../Utf16.h"

namespace ingrconvert {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        const auto* text = reinterpret_cast<const char16_t*>(words[i]);
        std::size_t length = 0;
        while (text[length] != 0) ++length;
        result.push_back(Utf16ToUtf8(text, length));
    }
    LocalFree(words);
    return result;
}

}  // namespace ingrconvert
