#pragma once

#include <mutex>

#include "framework/logging/LogSink.h"

namespace quenna::logging {

// Hands each record, unformatted, to a function of the application. The
// function runs on the logging thread, outside the sink's lock: it must
// return quickly and must not log through the logger that called it.
class CallbackLogSink final : public LogSink<ICallbackLogSink, ILogSink> {
public:
    HRESULT SetCallback(LogCallback callback, void* userData) override;

protected:
    HRESULT WriteRecord(uint32_t level, const LogTime& time, const char* category, const char* message) override;

private:
    std::mutex mutex_;
    LogCallback callback_ = nullptr;
    void* userData_ = nullptr;
};

}  // namespace quenna::logging
