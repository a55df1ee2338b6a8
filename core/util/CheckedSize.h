// Size arithmetic on values that come from a file. A CheckedSize carries its value or the
// fact that some step overflowed 32 bits; every size, offset and count that a header or a
// tile entry determines is worked out with it and tested once at the end.
#ifndef QZ_CHECKED_SIZE_H
#define QZ_CHECKED_SIZE_H

#include <cstdint>

namespace qz {

class CheckedSize {
public:
    constexpr CheckedSize(std::uint64_t value)  // NOLINT: implicit on purpose, for formulas
        : value_(value), valid_(value <= limit) {}

    constexpr bool IsValid() const { return valid_; }
    // Only meaningful when IsValid().
    constexpr std::uint32_t Value() const { return static_cast<std::uint32_t>(value_); }

    friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
        if (!a.valid_ || !b.valid_) return Invalid();
        return CheckedSize(a.value_ + b.value_);  // both below 2^32: no 64-bit overflow
    }
    friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
        if (!a.valid_ || !b.valid_) return Invalid();
        return CheckedSize(a.value_ * b.value_);  // both below 2^32: no 64-bit overflow
    }

private:
    static constexpr std::uint64_t limit = UINT32_MAX;
    static constexpr CheckedSize Invalid() { return CheckedSize(limit + 1); }

    std::uint64_t value_;
    bool valid_;
};

}  // namespace qz

#endif
