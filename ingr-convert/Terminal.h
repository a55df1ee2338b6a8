// What the tool needs to know of the terminal: whether standard error is one, so that a
// progress bar is drawn only where a person watches it.
#ifndef INGR_CONVERT_TERMINAL_H
#define INGR_CONVERT_TERMINAL_H

#include <string>
#include <vector>

namespace ingrconvert {

bool StandardErrorIsTerminal();

// The command line's words after the program name, as UTF-8.
std::vector<std::string> CommandLineWords(int argc, char** argv);

}  // namespace ingrconvert

#endif
