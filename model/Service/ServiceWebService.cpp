/*
 * Keeps one shared web service pointer and decides whether the instance behind it was handed in or
 * made here. EnsureLoggedIn builds, configures and logs in a candidate in a local pointer, and
 * publishes it only after the login succeeded, so Current gives null until then. LogIn logs the
 * held one in again or falls back to EnsureLoggedIn. The own_ flag, changed under the same lock as
 * the pointer, tells ReleaseOwn whether it may let go.
 */
#include "model/Service/ServiceWebService.h"

#include <exception>
#include <utility>

#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/TextFormat.h"
#include "model/Service/ModelServiceContainer.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

// Logs webService in; a failure is described in failure when one is given, else logged.
HRESULT LogInto(SDK::IWebService& webService, quenna::logging::LoggerHelper& logger, std::string* failure) {
    ComPtr<quenna::IErrorInfo> error;
    const HRESULT login = webService.Login(error.Put());
    if (SUCCEEDED(login)) return login;
    const std::string description = error ? quenna::ErrorInfoHelper::GetDescriptionOrEmpty(error.Get()) : "";
    // With a login code of 0x80004005 and the description "Refused", failure receives "Refused
    // [0x80004005] Failed to login Veltro server."; without a description it receives the
    // bracketed text alone.
    const std::string text =
        quenna::FormatText("[0x%08X] Failed to login Veltro server.", static_cast<uint32_t>(login));
    if (failure != nullptr) {
        *failure = description.empty() ? text : description + " " + text;
    } else {
        if (!description.empty()) logger.At(__FILE__, __LINE__).Error("%s", description.c_str());
        logger.At(__FILE__, __LINE__).Error("%s", text.c_str());
    }
    return login;
}

}  // namespace

void ServiceWebService::Set(SDK::IWebService* webService) {
    // Locals are destroyed in reverse order, so declaring this before the lock guard lets the
    // mutex go first; swapped, a final release would run under the mutex.
    ComPtr<SDK::IWebService> previous;  // released after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::move(webService_);
    webService_ = ComPtr<SDK::IWebService>(webService);
    own_ = false;
}

ComPtr<SDK::IWebService> ServiceWebService::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock and holds its own reference, so a caller can go on using it
    // while Set puts another in its place.
    return webService_;
}

HRESULT ServiceWebService::EnsureLoggedIn(quenna::logging::LoggerHelper& logger,
                                          quenna::logging::ILogManager* logManager, const std::string& serverUrl,
                                          const ServiceCredential& credential, const ServiceProxySettings& proxy,
                                          HRESULT refused, std::string* failure) {
    if (Current()) return S_OK;
    ComPtr<SDK::IWebService> own;
    try {
        own = ComPtr<SDK::IWebService>(GetModelService<SDK::IWebService>(logManager).get());
    } catch (const std::exception& failure) {
        logger.At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to create Veltro web service instance.(%s)", static_cast<uint32_t>(E_FAIL),
                   failure.what());
        return E_FAIL;
    }
    SDK::WebServiceNetworkSettings network;
    network.URL = serverUrl;
    network.UserID = credential.userId;
    network.Password = credential.password;
    network.Proxy.Use = proxy.use;
    network.Proxy.UseSystemSetting = proxy.useSystemSetting;
    network.Proxy.HostName = proxy.hostName;
    network.Proxy.PortNumber = proxy.portNumber;
    network.Proxy.UserID = proxy.userId;
    network.Proxy.Password = proxy.password;
    const HRESULT set = own->SetNetworkSettings(&network);
    if (FAILED(set)) {
        const std::string text =
            quenna::FormatText("[0x%08X] Failed to set Veltro web service network settings.", static_cast<uint32_t>(set));
        if (failure != nullptr) {
            *failure = text;
        } else {
            logger.At(__FILE__, __LINE__).Error("%s", text.c_str());
        }
        // The text above keeps the code of the settings call even when refused is returned for it;
        // the default S_OK is no failure code, so set then passes through.
        return FAILED(refused) ? refused : set;
    }
    const HRESULT login = LogInto(*own, logger, failure);
    if (FAILED(login)) return FAILED(refused) ? refused : login;
    ComPtr<SDK::IWebService> unused;  // released after the lock
    // The check at the top gave up the lock before the login, so the pointer has to be looked at
    // again here.
    std::lock_guard<std::mutex> lock(mutex_);
    // One handed in during the login is the application's and stays; this one goes.
    if (webService_) {
        unused = std::move(own);
        return S_OK;
    }
    webService_ = std::move(own);
    own_ = true;
    return S_OK;
}

HRESULT ServiceWebService::LogIn(quenna::logging::LoggerHelper& logger, quenna::logging::ILogManager* logManager,
                                 const std::string& serverUrl, const ServiceCredential& credential,
                                 const ServiceProxySettings& proxy, std::string& failure) {
    const ComPtr<SDK::IWebService> held = Current();
    if (!held) return EnsureLoggedIn(logger, logManager, serverUrl, credential, proxy, S_OK, &failure);
    // A failed login leaves the held one in place, so the next call tries the same instance again.
    return LogInto(*held, logger, &failure);
}

void ServiceWebService::ReleaseOwn() {
    ComPtr<SDK::IWebService> own;  // released after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (own_) own = std::move(webService_);
    own_ = false;
}

}  // namespace Corvane::Model::Service
