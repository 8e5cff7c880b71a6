#pragma once

#include <cstdint>
#include <string>

#include "framework/logging/LogInterfaces.h"

namespace quenna::logging {

// The line that every formatting sink writes for a record, without an end of
// line of its own:
//
//   2024/03/05-09:07:02 [WARN ] AppController Login failed
//
// A null category or message counts as empty; line feeds become blanks so
// that one record is always one line. level must be at most LogLevelFatal.
// The line is cleared first and keeps its capacity.
void FormatLogLine(std::string& line, uint32_t level, const LogTime& time, const char* category,
                   const char* message);

}  // namespace quenna::logging
