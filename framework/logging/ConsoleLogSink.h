#pragma once

#include "framework/logging/LogSink.h"

namespace quenna::logging {

// Writes each record as one line to standard output.
class ConsoleLogSink final : public LineLogSink<ILogSink> {
protected:
    HRESULT WriteLine(const LogTime& time, const std::string& line) override;
};

}  // namespace quenna::logging
