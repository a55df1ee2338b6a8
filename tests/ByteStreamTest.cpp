// The buffered byte stream under every decoder, over memory and over files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>

#include "CountingMemory.h"
#include "ReadHelpers.h"
#include "core/platform/ByteStream.h"
#include "core/platform/FileByteStream.h"

namespace {

using qz::ByteStream;
using qztest::Bytes;

Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

// The same bytes as a file and in memory, for tests that hold both kinds of stream to the
// same rules.
struct FileAndMemory {
    explicit FileAndMemory(const Bytes& bytes)
        : data(bytes),
          file(data),
          path(file.Utf16Path()),
          fileStream(reinterpret_cast<const QzChar16*>(path.c_str())),
          memoryStream(data.data(), data.size()) {}
    std::array<ByteStream*, 2> Streams() { return {&fileStream, &memoryStream}; }

    const Bytes data;
    qztest::TempFile file;
    const std::u16string path;
    qz::FileByteStream fileStream;
    qz::MemoryByteStream memoryStream;
};

TEST(ByteStream, EndOfDataIsStickyAndLeavesTheDestination) {
    const Bytes data{1, 2, 3};
    qz::MemoryByteStream stream(data.data(), data.size());
    std::uint8_t out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(stream.Read(out, 5), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 9) << "bytes past the count read stay as they were";
    EXPECT_EQ(stream.ReadByte(), ByteStream::endOfStream);
    EXPECT_EQ(stream.ReadByte(), ByteStream::endOfStream);
    EXPECT_EQ(stream.Read(out, 5), 0u);
    stream.Seek(1);
    EXPECT_EQ(stream.ReadByte(), 2);
}

// Large files cross the internal buffer many times; reads of every size and seeks both
// inside and outside what is buffered must give the bytes at those offsets.
TEST(ByteStream, ReadsAndSeeksGiveTheBytesAtTheirOffsets) {
    FileAndMemory both(Sequence(200000));
    ASSERT_TRUE(both.fileStream.IsOpen());
    const Bytes& data = both.data;
    for (ByteStream* stream : both.Streams()) {
        std::size_t position = 0;
        const std::size_t readSizes[] = {1, 10, 40000, 5, 70000, 3};
        for (std::size_t size : readSizes) {
            Bytes out(size);
            ASSERT_EQ(stream->Read(out.data(), size), size);
            ASSERT_TRUE(
                std::equal(out.begin(), out.end(), data.begin() + static_cast<long>(position)))
                << "read of " << size << " at " << position;
            position += size;
        }
        const std::size_t seeks[] = {position - 2, 5, 199999, 120000, 120001, 100};
        for (std::size_t offset : seeks) {
            stream->Seek(offset);
            EXPECT_EQ(stream->ReadByte(), data[offset]) << "after a seek to " << offset;
        }
        stream->Seek(199999);
        EXPECT_EQ(stream->ReadByte(), data[199999]);
        EXPECT_EQ(stream->ReadByte(), ByteStream::endOfStream);
        stream->Seek(500000);
        EXPECT_EQ(stream->ReadByte(), ByteStream::endOfStream) << "a seek past the end";
    }
}

// Streams from OpenAnother read the same data at positions of their own, and a seek that
// names the bytes it expects still reads on correctly past them.
TEST(ByteStream, AnotherStreamReadsTheSameDataAtItsOwnPosition) {
    FileAndMemory both(Sequence(100000));
    ASSERT_TRUE(both.fileStream.IsOpen());
    const Bytes& data = both.data;
    for (ByteStream* stream : both.Streams()) {
        const std::unique_ptr<ByteStream> another = stream->OpenAnother();
        ASSERT_NE(another, nullptr);
        EXPECT_EQ(another->Size(), data.size());
        stream->Seek(90000, 10);
        another->Seek(50000, 10);
        Bytes first(20000), second(20000);
        // Read in turns, so that each one's refills fall between the other's.
        for (std::size_t done = 0; done < first.size(); done += 1000) {
            ASSERT_EQ(stream->Read(first.data() + done, 1000), done < 10000 ? 1000u : 0u);
            ASSERT_EQ(another->Read(second.data() + done, 1000), 1000u);
        }
        EXPECT_TRUE(std::equal(first.begin(), first.begin() + 10000, data.begin() + 90000));
        EXPECT_TRUE(std::equal(second.begin(), second.end(), data.begin() + 50000));
    }
}

// The other stream shares the open file, so it reads the file that was opened even when
// another has taken its name since (where the system lets an open file be replaced).
TEST(FileByteStream, AnotherStreamReadsTheOpenedFileAfterItIsReplaced) {
    const Bytes data = Sequence(5000);
    qztest::TempFile file(data);
    const std::u16string path = file.Utf16Path();
    qz::FileByteStream stream(reinterpret_cast<const QzChar16*>(path.c_str()));
    ASSERT_TRUE(stream.IsOpen());
    const std::filesystem::path replacement = file.Path().string() + ".new";
    std::ofstream(replacement, std::ios::binary) << "another file";
    std::error_code error;
    std::filesystem::rename(replacement, file.Path(), error);
    const int openBefore = qztest::OpenFileCount();
    {
        const std::unique_ptr<ByteStream> another = stream.OpenAnother();
        ASSERT_NE(another, nullptr);
        if (openBefore >= 0) {
            EXPECT_EQ(qztest::OpenFileCount(), openBefore + 1);
        }
        Bytes out(data.size());
        ASSERT_EQ(another->Read(out.data(), out.size()), data.size());
        EXPECT_EQ(out, data);
    }
    EXPECT_EQ(qztest::OpenFileCount(), openBefore);
    std::filesystem::remove(replacement, error);
}

TEST(FileByteStream, OpensNonAsciiPathsAndClosesOnDestruction) {
    qztest::TempFile file(Bytes{0x42}, "Zeichnung \xC3\xA4\xE2\x82\xAC\xF0\x9F\x97\xBA.cit");
    const std::u16string path = file.Utf16Path();
    const int openBefore = qztest::OpenFileCount();
    {
        qz::FileByteStream stream(reinterpret_cast<const QzChar16*>(path.c_str()));
        ASSERT_TRUE(stream.IsOpen());
        if (openBefore >= 0) {
            EXPECT_EQ(qztest::OpenFileCount(), openBefore + 1);
        }
        EXPECT_EQ(stream.ReadByte(), 0x42);
    }
    EXPECT_EQ(qztest::OpenFileCount(), openBefore);
}

// The streams of OpenAnother come from the allocator the first stream was made with, also
// over memory, and go back to it when they are destroyed; one that cannot be had is null.
TEST(ByteStream, AnotherStreamComesFromTheStreamsAllocator) {
    const Bytes data = Sequence(100);
    qztest::TempFile file(data);
    const std::u16string path = file.Utf16Path();
    qztest::CountingMemory memory;
    qz::FileByteStream fileStream(reinterpret_cast<const QzChar16*>(path.c_str()),
                                  memory.WorkMemory());
    qz::MemoryByteStream memoryStream(data.data(), data.size(), memory.WorkMemory());
    for (ByteStream* stream : {static_cast<ByteStream*>(&fileStream),
                               static_cast<ByteStream*>(&memoryStream)}) {
        {
            const std::unique_ptr<ByteStream> another = stream->OpenAnother();
            ASSERT_NE(another, nullptr);
            EXPECT_EQ(memory.Current().liveBuffers, 1);
            Bytes out(data.size());
            ASSERT_EQ(another->Read(out.data(), out.size()), data.size());
            EXPECT_EQ(out, data);
        }
        EXPECT_EQ(memory.Current().liveBuffers, 0);
        const int filesBefore = qztest::OpenFileCount();
        memory.FailStep(1);
        EXPECT_EQ(stream->OpenAnother(), nullptr);
        memory.FailStep(0);
        EXPECT_EQ(qztest::OpenFileCount(), filesBefore) << "the duplicate was not closed";
        EXPECT_EQ(memory.Current().liveBuffers, 0);
    }
}

}  // namespace
