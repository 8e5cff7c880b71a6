#pragma once

#include <memory>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "util/ServiceContainer.h"

namespace Corvane::Model {

// The model library's own container: the framework and cloud-client objects
// that its services need and that nobody hands them, created through the
// libraries' factory exports. Every registration is transient (each Resolve
// makes a new object, released by the shared pointer's deleter). Objects
// that log get a log manager of the container's own, which writes to the
// debug output only; a service hands its own log manager to what it resolves
// (GetModelService with a log manager).
class ServiceContainer : public util::ServiceContainer {
public:
    ServiceContainer();
    ~ServiceContainer() override = default;
};

// The process-wide container, made on first use (from any thread) and never
// destroyed.
ServiceContainer& ModelServiceContainer();

// A new T from the process-wide container. Throws as util::ServiceContainer::Resolve.
template <class T>
std::shared_ptr<T> GetModelService() {
    return ModelServiceContainer().Resolve<T>();
}

// A new T whose log manager is logManager (when T logs and logManager is not null).
template <class T>
std::shared_ptr<T> GetModelService(quenna::logging::ILogManager* logManager) {
    std::shared_ptr<T> service = GetModelService<T>();
    quenna::ComPtr<quenna::logging::ISetLogManager> setter;
    if (logManager != nullptr && SUCCEEDED(quenna::QueryInterfaceAs(service.get(), setter.Put()))) {
        setter->SetLogManager(logManager);
    }
    return service;
}

}  // namespace Corvane::Model
