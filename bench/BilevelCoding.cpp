/*
 * Wraps the test helpers so that a std::exception becomes an empty result with its message in
 * `error`; on success `error` is left as it was.
 */
#include "BilevelCoding.h"

#include <exception>

namespace qzbench {

Bytes EncodeGroup4(const BilevelImage& image, std::string& error) {
    try {
        return qztest::EncodeG4WithLibtiff(static_cast<std::uint32_t>(image.Width()),
                                           static_cast<std::uint32_t>(image.Height()),
                                           image.Row(0));
    } catch (const std::exception& failure) {
        error = std::string("Group 4 encoding failed: ") + failure.what();
        return {};
    }
}

// Group 4 data carries no dimensions, so `width` and `height` must be those it was encoded with.
Bytes WrapGroup4InTiff(const Bytes& group4, std::int32_t width, std::int32_t height,
                       std::string& error, bool lsbFirst) {
    try {
        return qztest::WrapG4InTiff(group4, static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height), lsbFirst);
    } catch (const std::exception& failure) {
        error = failure.what();
        return {};
    }
}

}  // namespace qzbench
