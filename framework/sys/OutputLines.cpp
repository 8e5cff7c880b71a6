/*
 * Cuts raw process output into lines.
 */
#include "framework/sys/OutputLines.h"

namespace quenna::sys {

void SplitOutputLines(std::string_view output, std::vector<std::string>& lines) {
    size_t pieceStart = 0;
    // The extra step at i == size() closes the last piece: "a\r\nb" gives "a", then "b" at i = 4.
    for (size_t i = 0; i <= output.size(); ++i) {
        if (i < output.size() && output[i] != '\r' && output[i] != '\n') continue;
        if (i > pieceStart) lines.emplace_back(output.substr(pieceStart, i - pieceStart));
        pieceStart = i + 1;
    }
}

}  // namespace quenna::sys
