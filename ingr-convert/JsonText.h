// Text as a JSON string, for the machine-readable reports.
#ifndef INGR_CONVERT_JSON_TEXT_H
#define INGR_CONVERT_JSON_TEXT_H

#include <string>

namespace ingrconvert {

// `text` (UTF-8) quoted and escaped as a JSON string.
std::string JsonString(const std::string& text);

// A finite number as JSON; NaN and the infinities, which JSON cannot hold, as null.
std::string JsonNumber(double value);

}  // namespace ingrconvert

#endif
