// ingr-convert: converts Intergraph raster files to image files, or reports on them, through
// the reader library (libingr), or with --module by loading the qzrdINGR import module at
// run time the way a host application does. The entry point of each system
// (platform/Main*.cpp) hands the command line over as UTF-8.
#ifndef INGR_CONVERT_TOOL_H
#define INGR_CONVERT_TOOL_H

#include <functional>
#include <string>
#include <vector>

namespace ingrconvert {

// `words` are the command line's words after the program name, as UTF-8. Returns the exit
// status: 0 when every file was done (whole), 1 when some were not, were damaged, or standard
// output did not take the report, 2 for a usage error. Whatever goes wrong with one file (memory
// running out included) fails that file only; the work of each file throws nothing out of its
// thread.
int Run(const std::vector<std::string>& words);

// What an entry point runs: Run with the words that `makeWords` gives. Nothing thrown leaves
// it: an exception that no file's work kept (memory running out while the command line is
// read, say) ends the run with status 1 and a message instead of an abort.
int RunFromEntryPoint(const std::function<std::vector<std::string>()>& makeWords);

}  // namespace ingrconvert

#endif
