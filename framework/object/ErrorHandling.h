#pragma once

#include <string>
#include <utility>

#include "framework/object/QuennaException.h"
#include "platform/WinTypes.h"

namespace quenna {

// Inside a catch block: the result code that the exception in flight stands
// for (a QuennaException's own code, E_OUTOFMEMORY for a failed allocation,
// E_FAIL for anything else), and optionally its text.
HRESULT ResultFromCurrentException(std::string* message = nullptr) noexcept;

// Runs body at an interface or thread boundary, so that no exception leaves
// it: body's own result code, or the code of the exception it threw.
template <class Body>
HRESULT RunGuarded(Body&& body, std::string* message = nullptr) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return ResultFromCurrentException(message);
    }
}

}  // namespace quenna
