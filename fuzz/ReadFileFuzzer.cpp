// Fuzz target for whole files: the probe and the read, on the same code path as a real
// read, with the bytes fed from memory through the second ByteStream implementation.
// Every byte of a bitmap that comes back is read, so that the sanitizers see it.
//
// Every header reaches the read, however large the bitmap it describes: memory is bounded by
// libFuzzer's -malloc_limit_mb and -rss_limit_mb (scripts/fuzz.sh), not by a filter here, so
// that what the module allocates for a header is itself under test.
#include <cstddef>
#include <cstdint>

#include "GlobalBlock.h"
#include "ReadContext.h"
#include "ReadEveryByte.h"
#include "ingr/Probe.h"
#include "core/platform/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        qz::MemoryByteStream probeStream(data, size);
        static_cast<void>(qz::ProbeIngrFile(probeStream));
    }

    qz::MemoryByteStream stream(data, size);
    HGLOBAL bitmap = nullptr;
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    QzChar16 description[QZ_DESCRIPTION_LENGTH] = {};
    if (qz::ReadIngrImage(stream, {&bitmap, &xResolution, &yResolution, description}) != S_OK) {
        return 0;
    }
    const std::size_t blockSize = qz::GlobalBlockSize(bitmap);
    const std::uint8_t* bytes = qz::LockGlobalBlock(bitmap);
    if (bytes != nullptr) {
        qzfuzz::ReadEveryByte(bytes, blockSize);
        qz::UnlockGlobalBlock(bitmap);
    }
    qz::FreeGlobalBlock(bitmap);
    return 0;
}
