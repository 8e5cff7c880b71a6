#pragma once

#include <string_view>

namespace platform {

// Debugger output on Linux: the text as one whole line on standard error,
// written with a single call so that lines of concurrent writers never mix.
void WriteDebugLine(std::string_view text);

}  // namespace platform
