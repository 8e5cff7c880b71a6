/*
 * Collects the variadic arguments in a va_list and lets the framework's formatter build the string
 * from them.
 */
#include "model/Repository/FormatString.h"

#include <cstdarg>

#include "framework/object/TextFormat.h"

namespace Corvane::Model {

std::string FormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = quenna::FormatTextV(format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace Corvane::Model
