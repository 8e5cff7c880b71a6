#pragma once

#include "platform/WinTypes.h"

namespace Corvane::SDK {
struct IWebService;
}

namespace Corvane::Model::Service {

// The set-up interface of the services that can share the application's
// logged-in web service instead of making and logging in their own.
struct IVeltroWebServiceSetter : IUnknown {
    static constexpr GUID Iid = MakeGuid("{1D9743B5-34CE-45D8-9E71-725C485B6A10}");

    // Keeps a reference on webService (null: none) and releases the one before.
    virtual HRESULT SetWebService(SDK::IWebService* webService) = 0;

protected:
    ~IVeltroWebServiceSetter() = default;
};

}  // namespace Corvane::Model::Service
