/*
 * Supplies the fallback for sources without stored columns: it fails with a message, leaving the
 * buffer untouched.
 */
#include "RowSource.h"

namespace ingrconvert {

bool RowSource::ReadStoredLines(std::uint32_t, std::uint32_t, std::uint8_t*, std::size_t,
                                std::string& error) {
    error = "the picture's rows are not stored as columns";
    return false;
}

}  // namespace ingrconvert
