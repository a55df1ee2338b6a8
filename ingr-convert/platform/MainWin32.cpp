// The entry point on Windows. The words come as UTF-16 (wmain, linked with -municode): the
// narrow argv holds only what the ANSI code page can spell, so other file names would
// arrive as '?'. The tool's messages and reports are UTF-8; a console is switched to the
// UTF-8 code page for the run and given its own back at the end. Pipes and files get the
// UTF-8 bytes as they are. Nothing thrown leaves wmain: an exception that no file's work
// kept ends the run with status 1 and a message instead of an abort.
#include <windows.h>

#include <string>
#include <vector>

#include "../Tool.h"
#include "../UnfinishedFiles.h"
#include "../Utf16.h"

namespace {

bool IsConsole(DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

class Utf8Console {
public:
    Utf8Console() {
        if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)) return;
        previous_ = GetConsoleOutputCP();
        if (previous_ == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) previous_ = 0;
    }
    ~Utf8Console() {
        if (previous_ != 0) SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows words are UTF-16");
    const Utf8Console console;
    ingrconvert::HandleInterruptions();
    return ingrconvert::RunFromEntryPoint([argc, argv] {
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i) {
            const auto* word = reinterpret_cast<const char16_t*>(argv[i]);
            words.push_back(
                ingrconvert::Utf16ToUtf8(word, std::char_traits<char16_t>::length(word)));
        }
        return words;
    });
}
