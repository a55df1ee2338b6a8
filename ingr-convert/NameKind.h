// What a name on the command line names, as far as telling an input from an output needs:
// nothing yet, a folder, something that is not a regular file (a device, a FIFO), an
// Intergraph raster file, or some other file. Only a regular file is opened, and only to
// read its first header block.
#ifndef INGR_CONVERT_NAME_KIND_H
#define INGR_CONVERT_NAME_KIND_H

#include <string>

namespace ingrconvert {

enum class NameKind { missing, folder, notAFile, intergraphFile, otherFile };

// `name` is UTF-8. A file whose header the reader takes for an Intergraph raster is one,
// whether or not its data type is read; a file that cannot be opened counts as some other
// file.
NameKind LookAtName(const std::string& name);

}  // namespace ingrconvert

#endif
