// The command line: what the user asked for, or why the words do not make a request
// (a usage error, exit status 2), and the help text.
#ifndef INGR_CONVERT_COMMAND_LINE_H
#define INGR_CONVERT_COMMAND_LINE_H

#include <cstdint>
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
    bool check = false;  // --check: decode every input, write nothing
    bool json = false;
    bool asStored = false;   // rows in stored order, orientation not applied
    bool worldFile = false;  // a world file beside each georeferenced output
    std::optional<std::uint32_t> epsg;
    bool force = false;
    bool help = false;
    bool version = false;
    unsigned jobs = 1;
    std::optional<std::string> modulePath;  // read through this filter module, not the library
    // --max-pixels (each way) and --max-bytes: the limits a header is checked against; 0 keeps
    // the reader's own.
    std::uint32_t maxPixels = 0;
    std::uint64_t maxBytes = 0;
    // Intergraph outputs: --type (the data type, of the tiles with --tiled) and --tiled (the
    // tile size; 0: untiled).
    std::optional<std::uint32_t> ingrType;
    std::uint32_t tileSize = 0;
    std::uint32_t jpegQuality = 0;  // --quality, for --type 30 and 31; 0: the library's 30
};

// `arguments` are the words after the program name. Nothing, with `error` set, for a
// request that cannot be carried out as written.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error);

std::string HelpText();
// --version: the tool's version and the reader library's.
std::string VersionText();

constexpr unsigned maximumJobs = 256;

}  // namespace ingrconvert

#endif
