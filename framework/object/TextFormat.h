#pragma once

#include <cstdarg>
#include <string>

namespace quenna {

// printf-style formatting into a string of any length. Outside text is
// always an argument ("%s"), never the format.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

}  // namespace quenna
