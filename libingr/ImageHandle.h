// What an open handle holds: its byte stream, everything the header told, the limits it was
// opened with, the damage its reads found, and the lines being read (made at the first read
// and kept, so that reads in order go on where the last one ended). The handle and all it
// holds come from the allocator of its working memory.
#ifndef INGR_LIBRARY_IMAGE_HANDLE_H
#define INGR_LIBRARY_IMAGE_HANDLE_H

#include "CallbackStream.h"
#include "CountedAllocation.h"
#include "DamageLog.h"
#include "StoredLines.h"
#include "TiledLines.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"
#include "core/platform/FileByteStream.h"
#include "core/platform/Memory.h"

struct ingr_image {
    qz::library::CountedPtr<qz::FileByteStream> fileStream;
    qz::library::CountedPtr<qz::MemoryByteStream> memoryStream;
    qz::library::CountedPtr<qz::library::CallbackSource> callbackSource;
    qz::library::CountedPtr<qz::library::HandleCallbackStream> callbackStream;
    qz::ByteStream* file = nullptr;  // whichever of the three is open
    qz::HeaderLimits limits;
    qz::RasterInfo info;
    qz::library::DamageLog damage;
    // The working memory of the reads and the handle's allocator; its limit is set with the
    // first lines.
    qz::WorkingMemoryBudget workingMemory;
    qz::library::CountedPtr<qz::library::StoredLines> lines;
    qz::library::TiledLines* tiledLines = nullptr;  // `lines` of a tiled image
};

#endif
