#pragma once

#include <string>

#include "framework/object/IErrorInfo.h"
#include "framework/object/Implements.h"

namespace quenna {

// Made and filled on one thread before it is handed out; no lock of its own.
class ErrorInfo final : public Implements<IErrorInfo> {
public:
    HRESULT GetSource(char* buffer, int32_t length, int32_t* outLength) override;
    HRESULT SetSource(const char* text) override;
    HRESULT GetDescription(char* buffer, int32_t length, int32_t* outLength) override;
    HRESULT SetDescription(const char* text) override;
    HRESULT HasDescription() override;

private:
    std::string source_;
    std::string description_;
};

}  // namespace quenna
