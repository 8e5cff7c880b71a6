/*
 * Keeps log calls in memory so a test can read back what was logged. The six severity methods pass
 * their arguments to Log with a fixed level from 0 to 5, and Log appends one record under the
 * mutex that Records also takes. The setters change nothing: the logger goes on reporting itself
 * enabled at level 0.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/Implements.h"

namespace corvane::test {

// A logger that keeps every record it is given.
class RecordingLogger : public quenna::Implements<quenna::logging::ILogger> {
public:
    struct Record {
        uint32_t level;
        std::string message;
        std::string subCategory;
        // Tells whether a time pointer was passed; the time itself is not kept.
        bool hadTime;
    };

    std::vector<Record> Records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    // The comma operator stores the value and then yields S_OK, so out must not be null.
    HRESULT GetEnabled(bool* out) override { return *out = true, S_OK; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT GetLevel(int32_t* out) override { return *out = 0, S_OK; }
    HRESULT SetLevel(uint32_t) override { return S_OK; }
    HRESULT Log(uint32_t level, const char* message, const char* subCategory,
                const quenna::logging::LogTime* time) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null text becomes "<null>", which keeps it distinct from an empty string.
        records_.push_back(
            {level, message ? message : "<null>", subCategory ? subCategory : "<null>", time != nullptr});
        return S_OK;
    }
    HRESULT Trace(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(0, m, s, t); }
    HRESULT Debug(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(1, m, s, t); }
    HRESULT Info(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(2, m, s, t); }
    HRESULT Warn(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(3, m, s, t); }
    HRESULT Error(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(4, m, s, t); }
    HRESULT Fatal(const char* m, const char* s, const quenna::logging::LogTime* t) override { return Log(5, m, s, t); }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

}  // namespace corvane::test
