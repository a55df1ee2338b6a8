// Fuzz target for whole files: the probe and the read, on the same code path as a real
// read, with the bytes fed from memory through the second ByteStream implementation.
// Every byte of a bitmap that comes back is read, so that the sanitizers see it.
#include <cstddef>
#include <cstdint>

#include "FuzzLimits.h"
#include "ReadContext.h"
#include "ingr/Probe.h"
#include "platform/ByteStream.h"
#include "platform/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        qz::MemoryByteStream probeStream(data, size);
        static_cast<void>(qz::ProbeIngrFile(probeStream));
    }
    if (!qzfuzz::FitsHarnessMemory(data, size)) return 0;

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
        unsigned sum = 0;
        for (std::size_t i = 0; i < blockSize; ++i) sum += bytes[i];
        static_cast<void>(*static_cast<volatile unsigned*>(&sum));
        qz::UnlockGlobalBlock(bitmap);
    }
    qz::FreeGlobalBlock(bitmap);
    return 0;
}
