#include "model/Service/NamedLogging.h"

#include <utility>

namespace Corvane::Model::Service {

using quenna::ComPtr;
using quenna::logging::ILogManager;

void NamedLogging::SetManager(ILogManager* manager) {
    ComPtr<ILogManager> held(manager);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(manager_, held);
    }
    if (manager != nullptr) {
        logger_.Bind(manager, name_.c_str());
    } else {
        logger_.SetLogger(nullptr);
    }
}

ComPtr<ILogManager> NamedLogging::Manager() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return manager_;
}

}  // namespace Corvane::Model::Service
