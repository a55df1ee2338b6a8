// The buffered byte stream under every decoder, over memory and over files.
#include <gtest/gtest.h>

#include <numeric>

#include "ReadHelpers.h"
#include "platform/ByteStream.h"
#include "platform/FileByteStream.h"
#include "platform/TestHooks.h"

namespace {

using qz::ByteStream;
using qztest::Bytes;

Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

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
    const Bytes data = Sequence(200000);
    qztest::TempFile file(data);
    const std::u16string path = file.Utf16Path();
    qz::FileByteStream fileStream(reinterpret_cast<const QzChar16*>(path.c_str()));
    ASSERT_TRUE(fileStream.IsOpen());
    qz::MemoryByteStream memoryStream(data.data(), data.size());

    for (ByteStream* stream :
         {static_cast<ByteStream*>(&fileStream), static_cast<ByteStream*>(&memoryStream)}) {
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

TEST(FileByteStream, OpensNonAsciiPathsAndClosesOnDestruction) {
    qztest::TempFile file(Bytes{0x42}, "Zeichnung \xC3\xA4\xE2\x82\xAC\xF0\x9F\x97\xBA.cit");
    const std::u16string path = file.Utf16Path();
    const int openBefore = qz::testhooks::Current().openFiles;
    {
        qz::FileByteStream stream(reinterpret_cast<const QzChar16*>(path.c_str()));
        ASSERT_TRUE(stream.IsOpen());
        EXPECT_EQ(qz::testhooks::Current().openFiles, openBefore + 1);
        EXPECT_EQ(stream.ReadByte(), 0x42);
    }
    EXPECT_EQ(qz::testhooks::Current().openFiles, openBefore);
}

}  // namespace
