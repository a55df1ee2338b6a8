// Replays inputs through a fuzz target without libFuzzer, so that a crash found by fuzzing
// can be reproduced in any build: each argument is a file or a folder of files. A fault in
// the target ends the program as it would end the fuzzer (a signal, or a sanitizer's report);
// the exit status is 1 when an input cannot be read or when no input was given at all, so
// that an empty or mistyped folder never passes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path.string().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // Named first, so that the input of a crash is the last one in the log.
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(argv[i]);
        if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
                if (!entry.is_regular_file()) continue;
                failures += ReplayFile(entry.path());
                ++replayed;
            }
        } else {
            failures += ReplayFile(argument);
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed - failures);
    if (replayed == 0) std::fprintf(stderr, "no inputs to replay\n");
    return failures == 0 && replayed > 0 ? 0 : 1;
}
