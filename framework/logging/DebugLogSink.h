#pragma once

#include "framework/logging/LogSink.h"

namespace quenna::logging {

// Writes each record as one line to the debugger output (standard error
// here). Nothing but a debugger reads that output on Windows; here it is the
// terminal the program was started from, so it gets warnings and errors, and
// every line only when the environment variable DebugOutputVariable is set
// (to anything but "" or "0") when the sink is made.
class DebugLogSink final : public LineLogSink<ILogSink> {
public:
    static constexpr const char* DebugOutputVariable = "CORVANE_DEBUG_OUTPUT";

    DebugLogSink();

protected:
    HRESULT WriteLine(const LogTime& time, const std::string& line) override;
    bool Writes(uint32_t level) const override;

private:
    const bool everyLine_;
};

}  // namespace quenna::logging
