#include "model/Service/NetworkServiceBase.h"

namespace Corvane::Model::Service {

HRESULT NetworkServiceBase::SetCredential(const ServiceCredential& credential) {
    return WhileStopped([&] {
        credential_ = credential;
        return S_OK;
    });
}

HRESULT NetworkServiceBase::SetProxySettings(const ServiceProxySettings& settings) {
    return WhileStopped([&] {
        const bool manual = settings.use && !settings.useSystemSetting;
        if (manual && (settings.hostName.empty() || settings.portNumber < 1)) return E_INVALIDARG;
        proxySettings_ = settings;
        return S_OK;
    });
}

}  // namespace Corvane::Model::Service
