#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenna::sys {

// Appends the pieces of output between carriage returns and line feeds to
// lines, in order. Empty pieces are dropped, so "\r\n" and blank lines add
// nothing; a last piece without a line end is appended all the same.
void SplitOutputLines(std::string_view output, std::vector<std::string>& lines);

}  // namespace quenna::sys
