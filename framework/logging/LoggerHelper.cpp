/*
 * Turns printf-style log calls into records of a bound logger. At copies the logger reference
 * under the mutex into a call site, and the call site formats and logs without that mutex.
 * Rebinding the helper therefore never waits for a record in progress, and a call site already
 * made keeps using the logger it was given.
 */
#include "framework/logging/LoggerHelper.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "framework/object/ErrorHandling.h"

namespace quenna::logging {
namespace {
// 510 characters and the terminating zero.
constexpr size_t TextLimit = 511;
}  // namespace

HRESULT LoggerHelper::Bind(ILogManager* manager, const char* name) {
    if (manager == nullptr) return E_POINTER;
    ComPtr<ILogger> logger;
    const HRESULT result = manager->CreateLogger(name, logger.Put(), 0);
    // The manager was called outside mutex_; the guard is for SetLogger, whose lock may throw.
    return RunGuarded([&] {
        SetLogger(SUCCEEDED(result) ? logger.Get() : nullptr);
        return result;
    });
}

void LoggerHelper::SetLogger(ILogger* logger) {
    ComPtr<ILogger> held(logger);
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(logger_, held);
    // The logger before is released after the lock, when `held` goes.
}

bool LoggerHelper::HasLogger() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(logger_);
}

LoggerHelper::CallSite LoggerHelper::At(const char* sourcePath, int32_t line) const noexcept {
    ComPtr<ILogger> logger;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        logger = logger_;
    } catch (const std::system_error&) {
        // Logging never fails its caller: the record is dropped.
    }
    return CallSite(std::move(logger), FileNameOf(sourcePath), line);
}

const char* LoggerHelper::FileNameOf(const char* path) noexcept {
    if (path == nullptr || *path == '\0') return nullptr;
    // The backslash is tried first, so \"src/net\\Http.cpp\" gives \"Http.cpp\". A path ending in
    // a separator gives an empty name, which Write treats as no location.
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    return path;
}

HRESULT LoggerHelper::CallSite::Write(LogLevel level, const char* format, va_list arguments) const {
    if (!logger_) return E_FAIL;
    char location[TextLimit + 1] = {};
    if (source_ != nullptr && *source_ != '\0') {
        // A limit of 511 stores at most 510 characters and the zero. Without a source the location
        // stays empty and the logger's name stands alone as the category.
        std::snprintf(location, TextLimit, "%s(%d)", source_, line_);
    }
    char message[TextLimit + 1] = {};
    std::vsnprintf(message, TextLimit, format, arguments);
    // The location goes in as the sub-category, as in \"AppController.Http.cpp(42)\"; the null
    // time lets the logger stamp the record.
    return logger_->Log(level, message, location, nullptr);
}

// Returns before touching the arguments when no logger is bound, and drops Write's result, so
// callers see no logging failure.
#define CORVANE_LOGGER_HELPER_LEVEL(Name, Level)                      \
    void LoggerHelper::CallSite::Name(const char* format, ...) const { \
        if (!logger_) return;                                          \
        va_list arguments;                                             \
        va_start(arguments, format);                                   \
        Write(Level, format, arguments);                               \
        va_end(arguments);                                             \
    }

CORVANE_LOGGER_HELPER_LEVEL(Trace, LogLevelTrace)
CORVANE_LOGGER_HELPER_LEVEL(Debug, LogLevelDebug)
CORVANE_LOGGER_HELPER_LEVEL(Info, LogLevelInfo)
CORVANE_LOGGER_HELPER_LEVEL(Warning, LogLevelWarn)
CORVANE_LOGGER_HELPER_LEVEL(Error, LogLevelError)

#undef CORVANE_LOGGER_HELPER_LEVEL

}  // namespace quenna::logging
