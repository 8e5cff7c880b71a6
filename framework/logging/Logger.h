#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LogManager.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::logging {

// A named logger of one channel, made by LogManager::CreateLogger. It filters
// each record by its own and the manager's switch and level and hands it to
// the channel's sinks. Its mutex keeps the records of one logger in call
// order at every sink; it is taken before the manager's, never after.
class Logger final : public Implements<ILogger> {
public:
    Logger(ComPtr<LogManager> manager, const char* name, int32_t channel);

    HRESULT GetEnabled(bool* out) override;
    HRESULT SetEnabled(bool enabled) override;
    HRESULT GetLevel(int32_t* out) override;
    HRESULT SetLevel(uint32_t level) override;
    HRESULT Log(uint32_t level, const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Trace(const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Debug(const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Info(const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Warn(const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Error(const char* message, const char* subCategory, const LogTime* time) override;
    HRESULT Fatal(const char* message, const char* subCategory, const LogTime* time) override;

private:
    HRESULT Dispatch(uint32_t level, const char* message, const char* subCategory, const LogTime* time);

    const ComPtr<LogManager> manager_;
    const int32_t channel_;
    const std::string name_;

    std::mutex mutex_;
    bool enabled_ = true;
    int32_t level_ = static_cast<int32_t>(LogLevelInfo);
    // Reused by every record, so that a record allocates nothing in the common case.
    std::string category_;
    std::vector<ComPtr<ILogSink>> sinks_;
};

// The current local time, to the millisecond.
LogTime CurrentLogTime();

}  // namespace quenna::logging
