/*
 * Filters a record, builds its category and time, and passes it to the sinks of the logger's
 * channel. The level methods all go through Log, which checks the arguments, and then Dispatch,
 * which does the work under the logger's mutex. Dispatch asks its own switch and level first and
 * the manager's second, so a record must pass both. The logger holds a reference on the manager,
 * which keeps no list of loggers, so the manager outlives its loggers without a reference cycle.
 */
#include "framework/logging/Logger.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "framework/object/ErrorHandling.h"

namespace quenna::logging {

Logger::Logger(ComPtr<LogManager> manager, const char* name, int32_t channel)
    : manager_(std::move(manager)), channel_(channel), name_(name != nullptr ? name : "") {}

HRESULT Logger::GetEnabled(bool* out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        *out = enabled_;
        return S_OK;
    });
}

HRESULT Logger::SetEnabled(bool enabled) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        enabled_ = enabled;
        return S_OK;
    });
}

HRESULT Logger::GetLevel(int32_t* out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        *out = level_;
        return S_OK;
    });
}

HRESULT Logger::SetLevel(uint32_t level) {
    if (level > LogLevelFatal) return E_INVALIDARG;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        level_ = static_cast<int32_t>(level);
        return S_OK;
    });
}

HRESULT Logger::Log(uint32_t level, const char* message, const char* subCategory, const LogTime* time) {
    // Only the message is required: a null subCategory leaves the logger's name as the category,
    // and a null time means now.
    if (level > LogLevelFatal || message == nullptr) return E_INVALIDARG;
    return RunGuarded([&] { return Dispatch(level, message, subCategory, time); });
}

HRESULT Logger::Trace(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelTrace, message, subCategory, time);
}

HRESULT Logger::Debug(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelDebug, message, subCategory, time);
}

HRESULT Logger::Info(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelInfo, message, subCategory, time);
}

HRESULT Logger::Warn(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelWarn, message, subCategory, time);
}

HRESULT Logger::Error(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelError, message, subCategory, time);
}

HRESULT Logger::Fatal(const char* message, const char* subCategory, const LogTime* time) {
    return Log(LogLevelFatal, message, subCategory, time);
}

HRESULT Logger::Dispatch(uint32_t level, const char* message, const char* subCategory, const LogTime* time) {
    // Held for the whole dispatch, so that this logger's records reach every
    // sink in call order. The manager's mutex is taken inside it, briefly.
    std::lock_guard<std::mutex> lock(mutex_);
    // With the default level Info (2), a Debug record (1) stops here and a Warn record (3) goes
    // on.
    if (!enabled_ || static_cast<int32_t>(level) < level_) return S_FALSE;
    // The channel's sinks as they stand now, each with a reference, so that a
    // sink removed on another thread meanwhile stays alive until it is done.
    if (!manager_->CollectSinks(level, channel_, sinks_)) return S_FALSE;

    // The name \"Net\" with sub-category \"Http\" gives \"Net.Http\"; an empty name gives \"Http\"
    // without a leading dot. Assigning keeps the string's capacity for the next record.
    category_ = name_;
    if (subCategory != nullptr && *subCategory != '\0') {
        if (!category_.empty()) category_.push_back('.');
        category_.append(subCategory);
    }
    // Taken once before the loop, so that every sink gets the same time for the record.
    const LogTime stamp = time != nullptr ? *time : CurrentLogTime();
    // A failing sink does not keep the record from the others.
    for (const ComPtr<ILogSink>& sink : sinks_) sink->Write(level, &stamp, category_.c_str(), message);
    // Drops the references now, so an idle logger does not keep removed sinks alive. A sink whose
    // last reference goes here is destroyed inside this logger's lock, so its destructor must not
    // log through this logger either.
    sinks_.clear();
    return S_OK;
}

LogTime CurrentLogTime() {
    // Seconds and milliseconds both come from this one reading; two readings could fall on either
    // side of a second and not belong together.
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // Fills a caller-owned struct, as localtime's shared static result could be overwritten by
    // another thread's logger.
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return LogTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     static_cast<int32_t>(sinceEpoch.count() % 1000)};
}

}  // namespace quenna::logging
