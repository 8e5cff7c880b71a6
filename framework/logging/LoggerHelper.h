#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"

namespace quenna::logging {

// The logging member of every class that logs. A call reads
//
//   logger_.At(__FILE__, __LINE__).Error("[0x%08X] Failed to login.", result);
//
// At() returns a call site that holds the file name and line by value and
// formats each message into a buffer of its own, so one helper may serve
// several threads at once. Messages and locations are cut at 510 characters.
// Without a bound logger every call returns at once.
class LoggerHelper {
public:
    class CallSite {
    public:
        void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
        void Debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
        void Info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
        void Warning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
        void Error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
        // Formats and passes one record; returns the logger's result (S_FALSE
        // when filtered out, E_FAIL when no logger is bound).
        HRESULT Write(LogLevel level, const char* format, va_list arguments) const
            __attribute__((format(printf, 3, 0)));

    private:
        friend class LoggerHelper;
        CallSite(ComPtr<ILogger> logger, const char* source, int32_t line) noexcept
            : logger_(std::move(logger)), source_(source), line_(line) {}

        ComPtr<ILogger> logger_;
        const char* source_;  // points into the caller's path literal
        int32_t line_;
    };

    LoggerHelper() = default;
    virtual ~LoggerHelper() = default;
    LoggerHelper(const LoggerHelper&) = delete;
    LoggerHelper& operator=(const LoggerHelper&) = delete;

    // Takes a logger named after the owner from the manager (channel 0) and
    // returns CreateLogger's result; a failed CreateLogger leaves the helper
    // without a logger. A null manager gives E_POINTER and changes nothing,
    // so that SetLogManager(nullptr) can return what Bind returns.
    HRESULT Bind(ILogManager* manager, const char* name);
    // Holds its own reference on logger (null unbinds) and releases the one before.
    void SetLogger(ILogger* logger);
    bool HasLogger() const;

    // Never throws: a log call must not fail its caller.
    CallSite At(const char* sourcePath, int32_t line) const noexcept;

    // The file name part of a path: after the last backslash, else after the
    // last slash, else the whole path; null for a null or empty path.
    static const char* FileNameOf(const char* path) noexcept;

private:
    mutable std::mutex mutex_;
    ComPtr<ILogger> logger_;
};

}  // namespace quenna::logging
