#include "framework/logging/ConsoleLogSink.h"

#include <cstdio>

namespace quenna::logging {

HRESULT ConsoleLogSink::WriteLine(const LogTime& /*time*/, const std::string& line) {
    // One call per line, so that the line stays whole on the stream.
    std::fwrite(line.data(), 1, line.size(), stdout);
    return S_OK;
}

}  // namespace quenna::logging
