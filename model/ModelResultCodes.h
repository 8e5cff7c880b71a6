#pragma once

// The model library's own failure codes: 0xA101nnnn. The framework's codes
// are in framework/object/ResultCodes.h, the standard ones in platform/WinTypes.h.

#include "platform/WinTypes.h"

namespace Corvane::Model {

// A repository without a database or outside a transaction; a service in the wrong state.
constexpr HRESULT CORVANE_E_WRONG_STATE = MakeResult(0xA1010101u);
// A service or task thread has not ended within the stop's time-out; the caller asks again.
constexpr HRESULT CORVANE_E_STOP_TIMEOUT = MakeResult(0xA1010105u);

}  // namespace Corvane::Model
