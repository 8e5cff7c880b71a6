#include "framework/logging/DebugLogSink.h"

#include "framework/logging/LogLine.h"
#include "platform/DebugOutput.h"

namespace quenna::logging {

DebugLogSink::DebugLogSink() { line_.reserve(1024); }

HRESULT DebugLogSink::WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) {
    std::lock_guard<std::mutex> lock(mutex_);
    FormatLogLine(line_, level, time, category, message);
    line_.push_back('\n');
    platform::WriteDebugLine(line_);
    return S_OK;
}

}  // namespace quenna::logging
