#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna {

// The last error of an operation as two texts: where it arose and what happened.
struct IErrorInfo : IUnknown {
    static constexpr GUID Iid = MakeGuid("{F1A4B678-780E-4E55-82FD-530DE08295DA}");

    virtual HRESULT GetSource(char* buffer, int32_t length, int32_t* outLength) = 0;
    // Null or empty clears the source.
    virtual HRESULT SetSource(const char* text) = 0;
    virtual HRESULT GetDescription(char* buffer, int32_t length, int32_t* outLength) = 0;
    virtual HRESULT SetDescription(const char* text) = 0;
    // S_OK when the description is not empty, S_FALSE when it is.
    virtual HRESULT HasDescription() = 0;

protected:
    ~IErrorInfo() = default;
};

}  // namespace quenna
