// qz_make_samples FOLDER: writes the bundled sample files and their README into FOLDER.
// qz_make_samples --check FOLDER: exits 1 when a file in FOLDER differs from what would be
// written, naming it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SampleFiles.h"

namespace {

// A file that cannot be opened gives no bytes, so under --check a missing sample counts as
// different from its non-empty contents.
qzsamples::Bytes ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return qzsamples::Bytes(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: qz_make_samples [--check] FOLDER\n");
        return 2;
    }
    // The folder is the last argument in both forms of the command.
    const std::filesystem::path folder = argv[argc - 1];
    std::vector<qzsamples::SampleFile> samples = qzsamples::BuildSamples();
    const std::string readme = qzsamples::SamplesReadme(samples);
    // Added after SamplesReadme has run, so the README is written and checked like a sample but
    // does not list itself.
    samples.push_back({"README.md", "", qzsamples::Bytes(readme.begin(), readme.end())});
    int status = 0;
    for (const qzsamples::SampleFile& sample : samples) {
        const std::filesystem::path path = folder / sample.name;
        if (check) {
            if (ReadWhole(path) != sample.contents) {
                std::fprintf(stderr, "%s is not what qz_make_samples makes\n", path.c_str());
                // The loop goes on after a mismatch, so one run names every differing file.
                status = 1;
            }
            continue;
        }
        // Truncating drops the old contents, so a shorter new file leaves no old tail behind.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(sample.contents.data()),
                   static_cast<std::streamsize>(sample.contents.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
