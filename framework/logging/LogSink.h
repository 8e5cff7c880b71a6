#pragma once

#include <cstdint>

#include "framework/logging/LogInterfaces.h"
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

}  // namespace quenna::logging
