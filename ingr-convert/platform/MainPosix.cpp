// The entry point on POSIX systems: file names are the bytes the shell passed, which the
// tool treats as UTF-8. Nothing thrown leaves main: an exception that no file's work kept
// (memory running out while the command line is read, say) ends the run with status 1 and
// a message instead of an abort.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "../Tool.h"

int main(int argc, char** argv) {
    try {
        return ingrconvert::Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("ingr-convert: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ingr-convert: %s\n", e.what());
    } catch (...) {
        std::fputs("ingr-convert: an unexpected error\n", stderr);
    }
    return 1;
}
