#pragma once

#include <string>

namespace Corvane::Model {

// printf-style formatting into a string of any length. Outside text is
// always an argument ("%s"), never the format.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Corvane::Model
