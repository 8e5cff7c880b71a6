/*
 * Sends the text to standard error as a newline-terminated line, giving up silently on any error
 * but an interrupted call.
 */
#include "platform/DebugOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

void WriteDebugLine(std::string_view text) {
    std::string line(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A call may take only part of the line; the next one continues from there.
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace platform
