#pragma once

#include "model/Service/IService.h"
#include "model/Service/ServiceCredential.h"
#include "model/Service/ServiceProxySettings.h"

namespace Corvane::Model::Service {

// A service that talks to the cloud service: it keeps copies of the login
// and proxy settings and hands them to its web service when it starts.
struct INetworkService : IService {
    static constexpr GUID Iid = MakeGuid("{C2392244-0F20-4FB1-895B-0BEB141A62D9}");

    // S_OK; CORVANE_E_WRONG_STATE unless stopped.
    virtual HRESULT SetCredential(const ServiceCredential& credential) = 0;
    // S_OK; E_INVALIDARG for a manual proxy without host name or with a port
    // below 1 (the settings before are kept); CORVANE_E_WRONG_STATE unless stopped.
    virtual HRESULT SetProxySettings(const ServiceProxySettings& settings) = 0;

protected:
    ~INetworkService() = default;
};

}  // namespace Corvane::Model::Service
