#include "sdk/webservice/OperationFailure.h"

#include <cstdint>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfo.h"
#include "framework/object/TextFormat.h"

namespace Corvane::SDK {

void HandOutFailure(const quenna::net::NetworkException& failure, const char* source,
                    quenna::IErrorInfo** errorInfo) noexcept {
    if (errorInfo == nullptr) return;
    quenna::RunGuarded([&] {
        quenna::ComPtr<quenna::ErrorInfo> info = quenna::MakeObject<quenna::ErrorInfo>();
        const std::string description =
            quenna::FormatText("[0x%08X] %s", static_cast<uint32_t>(failure.GetResult()), failure.what());
        HRESULT result = info->SetDescription(description.c_str());
        if (SUCCEEDED(result)) result = info->SetSource(source);
        if (FAILED(result)) return result;
        *errorInfo = info.Detach();
        return S_OK;
    });
}

}  // namespace Corvane::SDK
