#include "framework/logging/ConsoleLogSink.h"

#include <cstdio>

#include "framework/logging/LogLine.h"

namespace quenna::logging {

ConsoleLogSink::ConsoleLogSink() { line_.reserve(1024); }

HRESULT ConsoleLogSink::WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) {
    std::lock_guard<std::mutex> lock(mutex_);
    FormatLogLine(line_, level, time, category, message);
    line_.push_back('\n');
    // One call per line, so that the line stays whole on the stream.
    std::fwrite(line_.data(), 1, line_.size(), stdout);
    return S_OK;
}

}  // namespace quenna::logging
