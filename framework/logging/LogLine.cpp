#include "framework/logging/LogLine.h"

#include <algorithm>
#include <cstdio>

namespace quenna::logging {
namespace {
// Every tag is 8 characters wide, so that the text after it lines up.
constexpr const char* LevelTags[] = {"[TRACE] ", "[DEBUG] ", "[INFO ] ", "[WARN ] ", "[ERROR] ", "[FATAL] "};
}  // namespace

void FormatLogLine(std::string& line, uint32_t level, const LogTime& time, const char* category,
                   const char* message) {
    line.clear();
    // Wide enough for six fields of any 32-bit value.
    char stamp[96];
    const int length = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d-%02d:%02d:%02d ", time.year, time.month,
                                     time.day, time.hour, time.minute, time.second);
    line.append(stamp, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof stamp) - 1)));
    line.append(LevelTags[std::min<uint32_t>(level, LogLevelFatal)]);
    if (category != nullptr && *category != '\0') {
        line.append(category);
        line.push_back(' ');
    }
    if (message != nullptr) line.append(message);
    std::replace(line.begin(), line.end(), '\n', ' ');
}

}  // namespace quenna::logging
