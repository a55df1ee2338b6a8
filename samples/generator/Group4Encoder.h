// CCITT Group 4 (T.6) coding of bilevel pictures for the sample files, done by libtiff's
// fax encoder: lines follow each other without byte alignment, the code ends with the
// end-of-block pattern, and each byte is filled least significant bit first, as
// Intergraph type 24 data and Group 4 tiles store it.
#ifndef QZ_SAMPLES_GROUP4_ENCODER_H
#define QZ_SAMPLES_GROUP4_ENCODER_H

#include <cstdint>
#include <functional>
#include <vector>

namespace qzsamples {

using Bytes = std::vector<std::uint8_t>;
// True for a black pixel at column x of line y (0 = top).
using BilevelPicture = std::function<bool(std::uint32_t x, std::uint32_t y)>;

// The Group 4 code of a width x height picture. Decodes the code again with libtiff and
// stops the program if it does not give back the same picture.
Bytes EncodeGroup4(const BilevelPicture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace qzsamples

#endif
