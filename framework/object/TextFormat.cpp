/*
 * Formats in two passes: a stack buffer serves short texts and measures longer ones, which are
 * then formatted again into a string of that size.
 */
#include "framework/object/TextFormat.h"

#include <cstdio>

namespace quenna {

std::string FormatText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatTextV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatTextV(const char* format, va_list arguments) {
    char small[256];
    va_list measuring;
    // vsnprintf uses up the list it gets, so each pass needs its own copy.
    va_copy(measuring, arguments);
    const int needed = std::vsnprintf(small, sizeof small, format, measuring);
    va_end(measuring);
    if (needed < 0) return std::string();
    // needed excludes the terminating zero: 255 bytes fit, 256 do not.
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));

    std::string text(static_cast<size_t>(needed), '\0');
    va_list writing;
    va_copy(writing, arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, writing);
    va_end(writing);
    return text;
}

}  // namespace quenna
