#include "framework/logging/DebugLogSink.h"

#include "platform/DebugOutput.h"

namespace quenna::logging {

HRESULT DebugLogSink::WriteLine(const LogTime& /*time*/, const std::string& line) {
    platform::WriteDebugLine(line);
    return S_OK;
}

}  // namespace quenna::logging
