/*
 * Holds an error's two texts, copied in by the setters and written to caller buffers through
 * WriteText.
 */
#include "framework/object/ErrorInfo.h"

#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna {
namespace {
HRESULT AssignText(std::string& field, const char* text) {
    // The copy may allocate, so a failure comes back as a code instead of an exception; null is
    // stored as an empty text.
    return RunGuarded([&] {
        field = text != nullptr ? text : "";
        return S_OK;
    });
}
}  // namespace

HRESULT ErrorInfo::GetSource(char* buffer, int32_t length, int32_t* outLength) {
    return WriteText(source_, buffer, length, outLength);
}

HRESULT ErrorInfo::SetSource(const char* text) { return AssignText(source_, text); }

HRESULT ErrorInfo::GetDescription(char* buffer, int32_t length, int32_t* outLength) {
    return WriteText(description_, buffer, length, outLength);
}

HRESULT ErrorInfo::SetDescription(const char* text) { return AssignText(description_, text); }

// S_FALSE also passes SUCCEEDED, so callers must compare with S_OK.
HRESULT ErrorInfo::HasDescription() { return description_.empty() ? S_FALSE : S_OK; }

}  // namespace quenna
