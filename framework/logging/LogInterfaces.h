#pragma once

// The logging interfaces: the log manager hands out named loggers, a logger
// filters records and passes them to the sinks of its channel.

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna::logging {

// 0 Trace, 1 Debug, 2 Info, 3 Warn, 4 Error, 5 Fatal; above 5 is refused.
using LogLevel = uint32_t;
constexpr LogLevel LogLevelTrace = 0;
constexpr LogLevel LogLevelDebug = 1;
constexpr LogLevel LogLevelInfo = 2;
constexpr LogLevel LogLevelWarn = 3;
constexpr LogLevel LogLevelError = 4;
constexpr LogLevel LogLevelFatal = 5;

// Local time of a record.
struct LogTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

struct ILogSink : IUnknown {
    static constexpr GUID Iid = MakeGuid("{1E205B01-D783-4483-82ED-E587806A3713}");

    virtual HRESULT Write(uint32_t level, const LogTime* time, const char* category, const char* message) = 0;

protected:
    ~ILogSink() = default;
};

struct IFileLogSink : ILogSink {
    static constexpr GUID Iid = MakeGuid("{8C832042-9D1F-4E39-8608-EE0552B3642E}");

    virtual HRESULT SetDirectory(const char* directory) = 0;
    virtual HRESULT SetFilePrefix(const char* prefix) = 0;
    virtual HRESULT SetFileExtension(const char* extension) = 0;

protected:
    ~IFileLogSink() = default;
};

// The pointers are valid only during the call.
using LogCallback = void (*)(uint32_t level, const LogTime* time, const char* category, const char* message,
                             void* userData);

struct ICallbackLogSink : ILogSink {
    static constexpr GUID Iid = MakeGuid("{E0398481-55DF-4304-80D5-4021921782D6}");

    virtual HRESULT SetCallback(LogCallback callback, void* userData) = 0;

protected:
    ~ICallbackLogSink() = default;
};

struct ILogger : IUnknown {
    static constexpr GUID Iid = MakeGuid("{05D25E0A-D209-4E44-ACA9-25859AC71094}");

    virtual HRESULT GetEnabled(bool* out) = 0;
    virtual HRESULT SetEnabled(bool enabled) = 0;
    virtual HRESULT GetLevel(int32_t* out) = 0;
    virtual HRESULT SetLevel(uint32_t level) = 0;
    // S_OK when the record went to the sinks, S_FALSE when it was filtered out.
    virtual HRESULT Log(uint32_t level, const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Trace(const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Debug(const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Info(const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Warn(const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Error(const char* message, const char* subCategory, const LogTime* time) = 0;
    virtual HRESULT Fatal(const char* message, const char* subCategory, const LogTime* time) = 0;

protected:
    ~ILogger() = default;
};

// Any thread may call the manager and the loggers it hands out (LogManager.h).
struct ILogManager : IUnknown {
    static constexpr GUID Iid = MakeGuid("{086F26CD-E4EB-40DD-917A-3819334A0D7B}");

    virtual HRESULT GetEnabled(bool* out) = 0;
    virtual HRESULT SetEnabled(bool enabled) = 0;
    virtual HRESULT GetLevel(int32_t* out) = 0;
    virtual HRESULT SetLevel(uint32_t level) = 0;
    // Every call makes a new logger, owned by the caller.
    virtual HRESULT CreateLogger(const char* name, ILogger** out, int32_t channel) = 0;
    virtual HRESULT AddSink(ILogSink* sink, int32_t channel) = 0;
    virtual HRESULT RemoveSink(ILogSink* sink, int32_t channel) = 0;
    // A negative channel removes the sinks of every channel.
    virtual HRESULT RemoveAllSinks(int32_t channel) = 0;

protected:
    ~ILogManager() = default;
};

// The set-up interface of every object that logs.
struct ISetLogManager : IUnknown {
    static constexpr GUID Iid = MakeGuid("{5648641F-16D5-40BC-8257-FD8138E4CED9}");

    virtual HRESULT SetLogManager(ILogManager* manager) = 0;

protected:
    ~ISetLogManager() = default;
};

}  // namespace quenna::logging
