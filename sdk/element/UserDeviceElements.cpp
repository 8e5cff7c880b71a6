#include "sdk/element/UserDeviceElements.h"

#include <cstring>

namespace Corvane::SDK {

HRESULT SetUserRoleToken(IUserRoleElement& role, const char* token) noexcept {
    if (token == nullptr) return E_POINTER;
    role.SetText(token);
    // SetText keeps the old text when it cannot copy the new one.
    if (std::strcmp(role.GetText(), token) != 0) return E_OUTOFMEMORY;
    return role.SetRole(FunctionNameToCode(token));
}

const char* UserRoleToken(IUserRoleElement& role) noexcept {
    const char* name = FunctionCodeToName(role.GetRole());
    return *name != '\0' ? name : role.GetText();
}

}  // namespace Corvane::SDK
