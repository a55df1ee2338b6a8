// Damaged files and hostile conditions over every sample file the project has: each
// allocation failing in turn, the file cut short at many lengths, and reads on many
// threads at once giving exactly the serial results.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ReadHelpers.h"

namespace {

using qztest::Bytes;

struct Fixture {
    std::string name;
    Bytes bytes;
};

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bundled samples and the shared real files, whichever are present.
std::vector<Fixture> SampleFixtures() {
    std::vector<Fixture> fixtures;
    std::vector<std::filesystem::path> folders{std::filesystem::path(QZ_SOURCE_DIR) / "samples"};
    if (!qztest::SamplesDirectory().empty()) folders.push_back(qztest::SamplesDirectory());
    for (const auto& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || extension == ".md" || extension == ".txt" ||
                entry.path().filename() == "SHA256SUMS") {
                continue;
            }
            fixtures.push_back({entry.path().filename().string(), ReadWholeFile(entry.path())});
        }
    }
    std::sort(fixtures.begin(), fixtures.end(),
              [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return fixtures;
}

TEST(Robustness, EveryAllocationFailureOfEverySampleIsHandled) {
    const std::vector<Fixture> fixtures = SampleFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no sample files";
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        if (qztest::ReadBytes(fixture.bytes).status != S_OK)
            continue;  // refused files allocate nothing
        qztest::ExpectEveryAllocationFailureHandled(fixture.bytes);
    }
}

TEST(Robustness, SamplesCutShortReadWithoutFault) {
    const std::vector<Fixture> fixtures = SampleFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no sample files";
    for (const Fixture& fixture : fixtures) {
        const qztest::ReadOutcome whole = qztest::ReadBytes(fixture.bytes);
        // Lengths around the header and its blocks, then spread over the data.
        std::vector<std::size_t> lengths{0, 1, 2, 5, 190, 511, 512, 513, 1023, 1024, 1025};
        for (std::size_t k = 1; k < 24; ++k) lengths.push_back(fixture.bytes.size() * k / 24);
        for (std::size_t length : lengths) {
            if (length >= fixture.bytes.size()) continue;
            const Bytes cut(fixture.bytes.begin(),
                            fixture.bytes.begin() + static_cast<long>(length));
            const qztest::ReadOutcome outcome = qztest::ReadBytes(cut);
            if (outcome.status != S_OK) {
                EXPECT_TRUE(outcome.resultsUntouched) << fixture.name << " cut to " << length;
                continue;
            }
            // A file cut inside its data keeps its header, so its bitmap has the same shape.
            if (whole.status == S_OK && length >= 1024) {
                EXPECT_EQ(outcome.block.size(), whole.block.size())
                    << fixture.name << " cut to " << length;
            }
        }
    }
}

TEST(Concurrency, ThreadsReadingAtOnceGetTheSerialResults) {
    std::vector<Fixture> fixtures = SampleFixtures();
    // Generated files too, so that the test has work without any sample folder.
    for (std::uint32_t width : {1u, 7u, 64u, 333u}) {
        qztest::IngrFileBuilder builder;
        builder.pixelsPerLine = width;
        builder.numberOfLines = 50;
        builder.data.resize(width * 50);
        for (std::size_t i = 0; i < builder.data.size(); ++i)
            builder.data[i] = static_cast<std::uint8_t>(i * 13);
        fixtures.push_back({"type 2, width " + std::to_string(width), builder.Build()});
    }
    std::vector<std::unique_ptr<qztest::TempFile>> files;
    std::vector<qztest::ReadOutcome> serial;
    for (const Fixture& fixture : fixtures) {
        files.push_back(std::make_unique<qztest::TempFile>(fixture.bytes));
        serial.push_back(qztest::ReadPath(files.back()->Utf16Path()));
    }

    constexpr int threadCount = 8;
    constexpr int rounds = 6;
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    // Each thread starts at a different file, so different files overlap.
                    const std::size_t index = (i + static_cast<std::size_t>(t) * 3) % files.size();
                    const qztest::ReadOutcome outcome = qztest::ReadPath(files[index]->Utf16Path());
                    const qztest::ReadOutcome& expected = serial[index];
                    if (outcome.status != expected.status || outcome.block != expected.block ||
                        outcome.xResolution != expected.xResolution ||
                        outcome.description != expected.description) {
                        ++mismatches[static_cast<std::size_t>(t)];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
    }
}

}  // namespace
