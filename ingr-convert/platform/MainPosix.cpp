// The entry point on POSIX systems: file names are the bytes the shell passed, which the
// tool treats as UTF-8.
#include <string>
#include <vector>

#include "../Tool.h"

int main(int argc, char** argv) {
    return ingrconvert::Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
