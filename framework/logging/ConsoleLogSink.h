#pragma once

#include <mutex>
#include <string>

#include "framework/logging/LogSink.h"

namespace quenna::logging {

// Writes each record as one line to standard output.
class ConsoleLogSink final : public LogSink<ILogSink> {
public:
    ConsoleLogSink();

protected:
    HRESULT WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) override;

private:
    std::mutex mutex_;
    std::string line_;  // reused for every record
};

}  // namespace quenna::logging
