// The bundled sample files: small Intergraph rasters of every data type the reader library
// reads (several scan-line orientations, a colour table, georeferencing, tiled files of
// several tile types) and one that it refuses, each built from a drawn picture with the
// fixtures' file writers (tests/support/).
#ifndef QZ_SAMPLES_SAMPLE_FILES_H
#define QZ_SAMPLES_SAMPLE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace qzsamples {

using Bytes = std::vector<std::uint8_t>;

struct SampleFile {
    std::string name;
    std::string shows;  // one line for the folder's README
    Bytes contents;
};

std::vector<SampleFile> BuildSamples();

// The folder's README.md, one line per sample.
std::string SamplesReadme(const std::vector<SampleFile>& samples);

}  // namespace qzsamples

#endif
