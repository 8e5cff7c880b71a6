/*
 * Keeps one callback with its user data under a mutex and calls it for each record; without a
 * callback, records are dropped and still give S_OK.
 */
#include "framework/logging/CallbackLogSink.h"

namespace quenna::logging {

HRESULT CallbackLogSink::SetCallback(LogCallback callback, void* userData) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = callback;
        userData_ = userData;
        return S_OK;
    });
}

HRESULT CallbackLogSink::WriteRecord(uint32_t level, const LogTime& time, const char* category,
                                     const char* message) {
    // Both are copied under one lock, so a callback never gets another's user data. A thread that
    // has made its copy may still call the old callback after SetCallback returns.
    LogCallback callback;
    void* userData;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
        userData = userData_;
    }
    if (callback != nullptr) callback(level, &time, category, message, userData);
    return S_OK;
}

}  // namespace quenna::logging
