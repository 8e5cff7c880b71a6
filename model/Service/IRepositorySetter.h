#pragma once

#include "platform/WinTypes.h"

namespace Corvane::Model::Repository {

// The set-up interface of the managers that keep their state in the proxy
// repository.
struct IRepositorySetter : IUnknown {
    static constexpr GUID Iid = MakeGuid("{38B723DC-63E9-42F7-8168-4EE758688814}");

    // Only while the manager is stopped (else CORVANE_E_WRONG_STATE).
    // Releases the repository held before; keeps repository's
    // IProxyRepository and returns that QueryInterface's result; null holds none.
    virtual HRESULT SetRepository(IUnknown* repository) = 0;

protected:
    ~IRepositorySetter() = default;
};

}  // namespace Corvane::Model::Repository
