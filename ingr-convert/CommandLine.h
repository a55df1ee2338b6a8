// The command line: what the user asked for, or why the words do not make a request
// (a usage error, exit status 2), and the help text.
#ifndef INGR_CONVERT_COMMAND_LINE_H
#define INGR_CONVERT_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "OutputFormat.h"

namespace ingrconvert {

struct Options {
    std::vector<std::string> inputs;          // UTF-8 file names
    std::optional<std::string> outputFile;    // `ingr-convert IN OUT.png`: the one output
    std::optional<std::string> outputFolder;  // -o
    std::optional<OutputFormat> format;       // --format, or the extension of outputFile
    bool info = false;
    bool json = false;
    bool force = false;
    bool help = false;
    unsigned jobs = 1;
    std::optional<std::string> modulePath;
};

// `arguments` are the words after the program name. Nothing, with `error` set, for a
// request that cannot be carried out as written.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error);

std::string HelpText();

constexpr unsigned maximumJobs = 256;

}  // namespace ingrconvert

#endif
