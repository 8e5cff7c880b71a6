#pragma once

// The result codes the application controller answers besides the standard
// ones (S_OK; S_FALSE for nothing to do; E_INVALIDARG; E_FAIL) and the codes
// of the services and the repository, which it passes through.

#include "model/ModelResultCodes.h"
#include "platform/WinTypes.h"

namespace Corvane {

// Refused while the download manager is not stopped (the services' own code).
using Model::CORVANE_E_WRONG_STATE;

constexpr HRESULT CORVANE_E_SHOT_NOT_FOUND = MakeResult(0xA1010100u);          // shot not in the repository
constexpr HRESULT CORVANE_E_STOP_TIMEOUT = MakeResult(0xA1010105u);            // a service did not stop in time
constexpr HRESULT CORVANE_E_NETWORK_SETTINGS = MakeResult(0xA1010108u);        // missing or refused network settings
constexpr HRESULT CORVANE_E_SETTINGS_REFUSED = MakeResult(0xA1010109u);        // settings refused by a service
constexpr HRESULT CORVANE_E_DIRECTORY_NOT_WRITABLE = MakeResult(0xA101000Au);  // download directory not writable

}  // namespace Corvane
