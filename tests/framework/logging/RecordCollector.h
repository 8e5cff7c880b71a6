#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "framework/logging/CallbackLogSink.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"

namespace corvane::test {

// Collects the records of callback sinks pointed at it.
class RecordCollector {
public:
    struct Record {
        uint32_t level;
        quenna::logging::LogTime time;
        std::string category;  // "<null>" for a null pointer
        std::string message;   // "<null>" for a null pointer
        // When it came, by the clock the test's own records keep (the fake's, say).
        std::chrono::steady_clock::time_point collected;
    };

    // A new callback sink whose records go to this collector.
    quenna::ComPtr<quenna::logging::ICallbackLogSink> NewSink() {
        quenna::ComPtr<quenna::logging::ICallbackLogSink> sink =
            quenna::MakeObject<quenna::logging::CallbackLogSink>();
        sink->SetCallback(&RecordCollector::Collect, this);
        return sink;
    }

    static void Collect(uint32_t level, const quenna::logging::LogTime* time, const char* category,
                        const char* message, void* userData) {
        auto* self = static_cast<RecordCollector*>(userData);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->records_.push_back(
            {level, *time, category != nullptr ? category : "<null>", message != nullptr ? message : "<null>",
             std::chrono::steady_clock::now()});
    }

    std::vector<Record> Records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

}  // namespace corvane::test
