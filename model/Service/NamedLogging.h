#pragma once

#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"

namespace Corvane::Model::Service {

// The log manager a service or task was given, and its logger named after it.
// Any thread may set or read the manager.
class NamedLogging {
public:
    explicit NamedLogging(const std::string& name) : name_(name) {}

    // Keeps manager (null: none) and binds the logger to it; the manager held
    // before is released outside the lock.
    void SetManager(quenna::logging::ILogManager* manager);
    quenna::ComPtr<quenna::logging::ILogManager> Manager() const;
    quenna::logging::LoggerHelper& Logger() { return logger_; }

private:
    const std::string& name_;
    mutable std::mutex mutex_;
    quenna::ComPtr<quenna::logging::ILogManager> manager_;
    quenna::logging::LoggerHelper logger_;
};

}  // namespace Corvane::Model::Service
