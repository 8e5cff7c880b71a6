#pragma once

#include <mutex>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "model/Service/NetworkServiceBase.h"
#include "model/Service/ServiceCredential.h"
#include "model/Service/ServiceProxySettings.h"
#include "platform/WinTypes.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

// The web service through which a network service talks to the cloud
// service: one that the application hands in (kept until it is replaced or
// the service goes), or else one that the service makes from the model
// library's container and logs in with its own settings when it starts (let
// go when it stops, and at once when the start fails, so that the next start
// logs in with the settings it then has).
//
// Threads: Set may come from any thread at any time; the others from the
// service's Start, Stop and threads. The held pointer is guarded by a mutex
// of its own, never held while a web service call runs.
class ServiceWebService {
public:
    // IVeltroWebServiceSetter::SetWebService: keeps webService (null: none)
    // as one handed in, and lets go of the one before.
    void Set(SDK::IWebService* webService);

    // The web service held now; null while there is none.
    quenna::ComPtr<SDK::IWebService> Current() const;

    // At Start: S_OK when one is held. Otherwise resolves a new one, hands it
    // the server URL, credential and proxy, and logs in; it is held only when
    // all of that succeeded. Failures are logged through logger and returned:
    // E_FAIL when none can be made, else the failure of the network settings
    // or of the login, or refused in its place when that is a failure code.
    // With failure given, a failure of the settings or the login is not
    // logged but described there, for a caller that logs a retry loop itself.
    HRESULT EnsureLoggedIn(quenna::logging::LoggerHelper& logger, quenna::logging::ILogManager* logManager,
                           const std::string& serverUrl, const ServiceCredential& credential,
                           const ServiceProxySettings& proxy, HRESULT refused = S_OK, std::string* failure = nullptr);

    // For a service that asks for its login until the service lets its
    // account in: logs in the one held (handed in, or made by an earlier
    // login) again, else makes one as EnsureLoggedIn does. A failure is not
    // logged but described in failure, and returned.
    HRESULT LogIn(quenna::logging::LoggerHelper& logger, quenna::logging::ILogManager* logManager,
                  const std::string& serverUrl, const ServiceCredential& credential, const ServiceProxySettings& proxy,
                  std::string& failure);

    // At Stop: lets go of one that EnsureLoggedIn made; one handed in stays.
    void ReleaseOwn();

private:
    mutable std::mutex mutex_;
    quenna::ComPtr<SDK::IWebService> webService_;
    bool own_ = false;
};

// The base of a concrete service that talks to the cloud service through a
// ServiceWebService: NetworkServiceOf answering the service's own interface
// and IVeltroWebServiceSetter.
template <class OwnInterface>
class CloudServiceOf : public NetworkServiceOf<OwnInterface, IVeltroWebServiceSetter> {
public:
    // In any state: the web service to use instead of one of the service's own.
    HRESULT SetWebService(SDK::IWebService* webService) override {
        webService_.Set(webService);
        return S_OK;
    }

protected:
    using NetworkServiceOf<OwnInterface, IVeltroWebServiceSetter>::NetworkServiceOf;

    // In OnStart: logs in to serverUrl with a web service of its own unless one was handed in.
    HRESULT EnsureWebService(const std::string& serverUrl) {
        return webService_.EnsureLoggedIn(this->Logger(), this->LogManager().Get(), serverUrl, this->Credential(),
                                          this->ProxySettings());
    }
    // Lets go of a web service of its own.
    HRESULT OnStop() override {
        webService_.ReleaseOwn();
        return S_OK;
    }
    // Null only while there is none (before the first start without one handed in).
    quenna::ComPtr<SDK::IWebService> CurrentWebService() const { return webService_.Current(); }

private:
    ServiceWebService webService_;
};

}  // namespace Corvane::Model::Service
