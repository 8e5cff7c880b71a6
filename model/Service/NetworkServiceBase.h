#pragma once

#include <string>
#include <type_traits>

#include "framework/object/Implements.h"
#include "model/Service/INetworkService.h"
#include "model/Service/ServiceBase.h"

namespace Corvane::Model::Service {

// ServiceBase with the cloud login and proxy settings that a service hands
// to its web service when it starts. Credential() and ProxySettings() may be
// read in OnStart and on the service thread without a lock: the setters
// change them only while the service is stopped.
class NetworkServiceBase : public quenna::ImplementsOn<ServiceBase, INetworkService> {
public:
    // The IService slots of INetworkService are those of ServiceBase.
    ServiceState GetState() override { return ServiceBase::GetState(); }
    HRESULT Start() override { return ServiceBase::Start(); }
    HRESULT Stop(int32_t timeoutMs) override { return ServiceBase::Stop(timeoutMs); }
    HRESULT Pause() override { return ServiceBase::Pause(); }

    HRESULT SetCredential(const ServiceCredential& credential) override;
    // A manual proxy (use set, useSystemSetting clear) needs a host name and
    // a port of at least 1; without a user id it is used without authentication.
    HRESULT SetProxySettings(const ServiceProxySettings& settings) override;

protected:
    using ImplementsOn::ImplementsOn;

    const ServiceCredential& Credential() const { return credential_; }
    const ServiceProxySettings& ProxySettings() const { return proxySettings_; }

private:
    ServiceCredential credential_;
    ServiceProxySettings proxySettings_;
};

// The base of a concrete service class: NetworkServiceBase answering the
// service's own interface (derived from IService or INetworkService) and any
// set-up interfaces, each through one set of slots:
//
//   class ProxyCombineManager final : public NetworkServiceOf<IProxyCombineManager, IRepositorySetter> {
//   public:
//       ProxyCombineManager() : NetworkServiceOf("ProxyCombineManager") {}
//       ~ProxyCombineManager() override { StopBeforeDestruction(); }
//       ...
//   };
template <class OwnInterface, class... SetupInterfaces>
class NetworkServiceOf : public quenna::ImplementsOn<NetworkServiceBase, OwnInterface, SetupInterfaces...> {
    static_assert(std::is_base_of_v<IService, OwnInterface>, "a service interface extends IService");
    using Base = quenna::ImplementsOn<NetworkServiceBase, OwnInterface, SetupInterfaces...>;

public:
    ServiceState GetState() override { return ServiceBase::GetState(); }
    HRESULT Start() override { return ServiceBase::Start(); }
    HRESULT Stop(int32_t timeoutMs) override { return ServiceBase::Stop(timeoutMs); }
    HRESULT Pause() override { return ServiceBase::Pause(); }
    HRESULT SetCredential(const ServiceCredential& credential) override {
        return NetworkServiceBase::SetCredential(credential);
    }
    HRESULT SetProxySettings(const ServiceProxySettings& settings) override {
        return NetworkServiceBase::SetProxySettings(settings);
    }

protected:
    explicit NetworkServiceOf(std::string name) : Base(std::move(name)) {}
};

}  // namespace Corvane::Model::Service
