/*
 * Passes a writer's bytes, seeks and commit to the caller's callbacks, which return 0 for success;
 * a failure leaves a fixed text for Error().
 */
#include "WriteTarget.h"

namespace qz::library {

bool CallbackTarget::Write(const void* data, std::size_t size) {
    if (size == 0) return true;
    if (callbacks_.write(callbacks_.context, data, size) == 0) return true;
    error_ = "the write callback failed";
    return false;
}

bool CallbackTarget::Seek(std::uint64_t offset) {
    // Unlike finish, a missing seek callback counts as failure.
    if (callbacks_.seek != nullptr && callbacks_.seek(callbacks_.context, offset) == 0) return true;
    error_ = "the seek callback failed";
    return false;
}

bool CallbackTarget::Commit() {
    if (callbacks_.finish == nullptr || callbacks_.finish(callbacks_.context) == 0) return true;
    error_ = "the finish callback failed";
    return false;
}

}  // namespace qz::library
