/*
 * Sends log lines to the debug output, with a level filter whose setting is read from the
 * environment once, at construction.
 */
#include "framework/logging/DebugLogSink.h"

#include <cstdlib>
#include <string_view>

#include "platform/DebugOutput.h"

namespace quenna::logging {
namespace {

bool EveryLineAsked() {
    const char* value = std::getenv(DebugLogSink::DebugOutputVariable);
    // string_view compares the characters, where == on the raw pointers would compare addresses.
    return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace

DebugLogSink::DebugLogSink() : everyLine_(EveryLineAsked()) {}

HRESULT DebugLogSink::WriteLine(const LogTime& /*time*/, const std::string& line) {
    platform::WriteDebugLine(line);
    return S_OK;
}

bool DebugLogSink::Writes(uint32_t level) const { return everyLine_ || level >= LogLevelWarn; }

}  // namespace quenna::logging
