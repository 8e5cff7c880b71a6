#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LogLine.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/Implements.h"

namespace quenna::logging {

// The common base of the sinks: Write checks the record and hands it to the
// sink's own WriteRecord. Loggers of different names call one sink from
// several threads at once, so every sink guards its state with a mutex of its
// own; whatever a sink throws (a failed lock included) ends here as a result code.
//
//   class FileLogSink final : public LogSink<IFileLogSink, ILogSink> { ... };
template <class... Interfaces>
class LogSink : public Implements<Interfaces...> {
public:
    HRESULT Write(uint32_t level, const LogTime* time, const char* category, const char* message) final {
        if (level > LogLevelFatal) return E_INVALIDARG;
        if (time == nullptr) return E_POINTER;
        return RunGuarded([&] { return WriteRecord(level, *time, category, message); });
    }

protected:
    // level is at most LogLevelFatal; category and message may be null.
    virtual HRESULT WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) = 0;
};

// The sinks that write the log line: under the sink's mutex each record is
// formatted into one reused buffer, ended with a line feed and handed whole
// to WriteLine, so lines of concurrent loggers never mix.
template <class... Interfaces>
class LineLogSink : public LogSink<Interfaces...> {
protected:
    LineLogSink() { line_.reserve(1024); }

    // Called under mutex_ with one whole line.
    virtual HRESULT WriteLine(const LogTime& time, const std::string& line) = 0;
    // Whether records of that level are written at all.
    virtual bool Writes(uint32_t /*level*/) const { return true; }

    HRESULT WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) final {
        if (!Writes(level)) return S_OK;
        std::lock_guard<std::mutex> lock(mutex_);
        FormatLogLine(line_, level, time, category, message);
        line_.push_back('\n');
        return WriteLine(time, line_);
    }

    std::mutex mutex_;

private:
    std::string line_;
};

}  // namespace quenna::logging
