// ingr_open_file, ingr_open_file_w, ingr_open_memory, ingr_open_callbacks (and the _ex
// opens with an allocator), ingr_close and the limits: a handle with its stream and its
// header read, or the reason there is none. The limits go to the header checks, so a
// hostile header is refused before the reads allocate anything.
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "CallGuard.h"
#include "CallerAllocator.h"
#include "ErrorReport.h"
#include "ImageHandle.h"
#include "ingr/ingr.h"

namespace qz::library {

namespace {

// Starts from the defaults of HeaderLimits and replaces them field by field. A zero field counts
// as not given, so max_width 5000 with the other two at 0 changes the width limit alone, and null
// limits keep all the defaults.
HeaderLimits LimitsFrom(const ingr_limits* given) {
    HeaderLimits limits;
    if (given == nullptr) return limits;
    if (given->max_width != 0) limits.maxWidth = given->max_width;
    if (given->max_height != 0) limits.maxHeight = given->max_height;
    if (given->max_image_bytes != 0) limits.maxImageBytes = given->max_image_bytes;
    return limits;
}

// Why a file did not open, as far as the name's status tells: missing, or there and refused.
template <class PathChar>
const char* WhyNotOpened(const PathChar* path) {
#if defined(_WIN32)
    // A narrow name is UTF-8 to the reader but not to std::filesystem there: not looked at.
    if constexpr (std::is_same_v<PathChar, char>) return "the file cannot be opened";
#endif
    // With an error_code the status query reports its failure as a value instead of throwing, and
    // both results are weighed below.
    std::error_code status;
    const std::filesystem::file_type type =
        std::filesystem::status(std::filesystem::path(path), status).type();
    if (type == std::filesystem::file_type::not_found) return "there is no file of this name";
    // Asking for a file's status needs no right to read the file itself, so a denial here comes
    // from a folder on the way to it.
    if (status == std::errc::permission_denied) {
        return "a folder on the file's path cannot be entered (no permission)";
    }
    return "the file is there but cannot be opened for reading (no permission to read it)";
}

// A handle from `allocator`, whose working memory comes from it too; null when memory is
// short.
CountedPtr<ingr_image> NewHandle(const MemoryAllocator& allocator, const ingr_limits* limits) {
    // The CountedPtr owns the handle from here on: a return before FinishOpen's release() frees it
    // together with whatever it has gathered.
    auto handle = MakeCounted<ingr_image>(allocator);
    if (handle == nullptr) return nullptr;
    handle->workingMemory.SetAllocator(allocator);
    handle->limits = LimitsFrom(limits);
    return handle;
}

// Reads the header of the handle's open stream; on success the caller gets the handle.
ingr_status FinishOpen(CountedPtr<ingr_image> handle, ingr_image** image, ingr_error* error) {
    // The info is filled in place in the handle, so what was read before a refusal is still there
    // for the error report.
    const HeaderRefusal refusal = ReadRasterInfo(*handle->file, handle->limits, handle->info);
    if (refusal.status != ReadStatus::ok) {
        // The header read up to the refusal: a tiled file's refused type is its tiles'.
        const bool tiled = handle->info.header.dataTypeCode == dataTypeTiled &&
                           refusal.dataTypeCode != dataTypeTiled;
        // The handle is still owned here, so its stream can be asked for its size; the handle goes
        // when this function returns.
        return FailRefusal(error, refusal, tiled, handle->info, handle->limits,
                           handle->file->Size());
    }
    *image = handle.release();
    // The caller now owns the handle and gives it back through ingr_close.
    return Succeed(error);
}

// Serves the narrow and the wide opens. The arguments are checked first, and image is set to null
// before the other checks, so that a failed open leaves null there; then handle, stream and header
// follow in that order.
template <class PathChar>
ingr_status OpenFile(const PathChar* path, const ingr_limits* limits,
                     const ingr_allocator* allocator, ingr_image** image, ingr_error* error) {
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    *image = nullptr;
    if (path == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "path is null");
    // The opens without _ex come here with a null allocator.
    if (const ingr_status checked = CheckCallerAllocator(allocator, error); checked != INGR_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        const MemoryAllocator memory = CallerAllocator(allocator);
        auto handle = NewHandle(memory, limits);
        if (handle == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        // The first `memory` is where the stream object itself is made, the last one is handed to
        // its constructor.
        handle->fileStream = MakeCounted<FileByteStream>(memory, path, memory);
        if (handle->fileStream == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        // A null stream above means memory was short; a stream that exists but is not open means
        // the file was refused.
        if (!handle->fileStream->IsOpen()) {
            // Asked before WhyNotOpened, which would find a folder present and blame missing read
            // permission.
            if (handle->fileStream->RefusedAsNotRegularFile()) {
                return Fail(error, INGR_NOT_REGULAR_FILE, nullptr,
                            "not a regular file (a folder, FIFO or device): not read");
            }
            // The name is looked at again only to word the message: the status is INGR_CANNOT_OPEN
            // whatever it finds. The text goes in as an argument, not as the format.
            return Fail(error, INGR_CANNOT_OPEN, nullptr, "%s", WhyNotOpened(path));
        }
        // `file` is a plain pointer to the stream the handle owns, whichever kind that is. It must
        // be set before FinishOpen, which reads the header through it, and it stays good when the
        // CountedPtr is moved, since the handle itself does not move.
        handle->file = handle->fileStream.get();
        return FinishOpen(std::move(handle), image, error);
    });
}

// Same order of steps as OpenFile, with the stream over the caller's bytes. Null data passes when
// size is 0, and it is then up to the header read to accept or refuse the empty input.
ingr_status OpenMemory(const void* data, size_t size, const ingr_limits* limits,
                       const ingr_allocator* allocator, ingr_image** image, ingr_error* error) {
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    *image = nullptr;
    if (data == nullptr && size != 0) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "data is null but size is not 0");
    }
    if (const ingr_status checked = CheckCallerAllocator(allocator, error); checked != INGR_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        const MemoryAllocator memory = CallerAllocator(allocator);
        auto handle = NewHandle(memory, limits);
        if (handle == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        handle->memoryStream = MakeCounted<MemoryByteStream>(
            memory, static_cast<const std::uint8_t*>(data), size, memory);
        if (handle->memoryStream == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        handle->file = handle->memoryStream.get();
        return FinishOpen(std::move(handle), image, error);
    });
}

// Calls the callbacks' close once, unless a CallbackSource has taken that over.
class CloseUnlessTaken {
public:
    explicit CloseUnlessTaken(const ingr_read_callbacks* callbacks) : callbacks_(callbacks) {}
    // Runs on every way out of OpenCallbacks, also when callbacks itself was refused as null,
    // hence the first test. The second lets a caller leave out close.
    ~CloseUnlessTaken() {
        if (callbacks_ != nullptr && callbacks_->close != nullptr) {
            callbacks_->close(callbacks_->context);
        }
    }
    // A copy would close the same context a second time.
    CloseUnlessTaken(const CloseUnlessTaken&) = delete;
    CloseUnlessTaken& operator=(const CloseUnlessTaken&) = delete;
    void Taken() { callbacks_ = nullptr; }

private:
    // Null when there is nothing to close, or no longer.
    const ingr_read_callbacks* callbacks_;
};

// Takes charge of the caller's context even when the open fails: `closer` closes it until a
// CallbackSource exists, and the source does from then on.
ingr_status OpenCallbacks(const ingr_read_callbacks* callbacks, const ingr_limits* limits,
                          const ingr_allocator* allocator, ingr_image** image, ingr_error* error) {
    // Declared ahead of the argument checks, so that a refused argument closes the context too.
    CloseUnlessTaken closer(callbacks);
    if (image == nullptr) return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "image is null");
    *image = nullptr;
    if (callbacks == nullptr) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr, "callbacks is null");
    }
    // close is not asked for here, as it may be null.
    if (callbacks->read == nullptr || callbacks->seek == nullptr || callbacks->size == nullptr) {
        return Fail(error, INGR_INVALID_ARGUMENT, nullptr,
                    "the read, seek and size callbacks are all needed");
    }
    if (const ingr_status checked = CheckCallerAllocator(allocator, error); checked != INGR_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        const MemoryAllocator memory = CallerAllocator(allocator);
        auto handle = NewHandle(memory, limits);
        if (handle == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        handle->callbackSource = MakeCounted<CallbackSource>(memory, *callbacks);
        if (handle->callbackSource == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        // Must come after the null check: had the source not been made, nobody else would call
        // close. Any later and a failing LearnSize would close twice.
        closer.Taken();  // from here the source closes them, with the handle
        if (!handle->callbackSource->LearnSize()) {
            return Fail(error, INGR_CANNOT_OPEN, nullptr, "the size callback failed");
        }
        handle->callbackStream =
            MakeCounted<HandleCallbackStream>(memory, *handle->callbackSource, memory);
        if (handle->callbackStream == nullptr) return FailRead(error, ReadStatus::outOfMemory);
        handle->file = handle->callbackStream.get();
        return FinishOpen(std::move(handle), image, error);
    });
}

}  // namespace

}  // namespace qz::library

using namespace qz::library;

extern "C" {

// Gives the same defaults that LimitsFrom starts from, so passing the result on unchanged amounts
// to passing null limits.
void ingr_default_limits(ingr_limits* limits) {
    if (limits == nullptr) return;
    const qz::HeaderLimits defaults;
    limits->max_width = defaults.maxWidth;
    limits->max_height = defaults.maxHeight;
    limits->max_image_bytes = defaults.maxImageBytes;
}

ingr_status ingr_open_file(const char* path, const ingr_limits* limits, ingr_image** image,
                           ingr_error* error) {
    return OpenFile(path, limits, nullptr, image, error);
}

ingr_status ingr_open_file_ex(const char* path, const ingr_limits* limits,
                              const ingr_allocator* allocator, ingr_image** image,
                              ingr_error* error) {
    return OpenFile(path, limits, allocator, image, error);
}

#if defined(_WIN32)
// The wide name reaches std::filesystem as it is, so a failed open gets the detailed reasons that
// a narrow name does not get on Windows.
ingr_status ingr_open_file_w(const wchar_t* path, const ingr_limits* limits, ingr_image** image,
                             ingr_error* error) {
    return OpenFile(path, limits, nullptr, image, error);
}

ingr_status ingr_open_file_w_ex(const wchar_t* path, const ingr_limits* limits,
                                const ingr_allocator* allocator, ingr_image** image,
                                ingr_error* error) {
    return OpenFile(path, limits, allocator, image, error);
}
#endif

ingr_status ingr_open_memory(const void* data, size_t size, const ingr_limits* limits,
                             ingr_image** image, ingr_error* error) {
    return OpenMemory(data, size, limits, nullptr, image, error);
}

ingr_status ingr_open_memory_ex(const void* data, size_t size, const ingr_limits* limits,
                                const ingr_allocator* allocator, ingr_image** image,
                                ingr_error* error) {
    return OpenMemory(data, size, limits, allocator, image, error);
}

// Takes the allocator directly, null included; there is no separate _ex form.
ingr_status ingr_open_callbacks(const ingr_read_callbacks* callbacks, const ingr_limits* limits,
                                const ingr_allocator* allocator, ingr_image** image,
                                ingr_error* error) {
    return OpenCallbacks(callbacks, limits, allocator, image, error);
}

void ingr_close(ingr_image* image) {
    if (image == nullptr) return;
    // FinishOpen gave up its CountedPtr by release(), so the deleter is applied by hand. The
    // handle must not be used afterwards.
    CountedDelete{}(image);
}

}  // extern "C"
