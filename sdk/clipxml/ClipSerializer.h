#pragma once

#include <cstdint>
#include <string>

#include "framework/object/Implements.h"
#include "sdk/clipxml/IClipSerializer.h"

namespace Corvane::SDK {

// Argument checks, files and the caller's buffer; a format class supplies
// WriteText and ParseText.
class ClipSerializer : public quenna::Implements<IClipSerializer> {
public:
    // Clip files come from the service and are small; anything larger is refused.
    static constexpr int64_t MaxFileSize = 16 * 1024 * 1024;

    HRESULT Serialize(IClipElement* element, char* buffer, int32_t size, int32_t* needed) override;
    HRESULT SaveToFile(IClipElement* element, const char* path) override;
    HRESULT Deserialize(bool fromFile, const char* pathOrText, IClipElement** out, IDataElement* owner) override;

    // The document for element.
    virtual HRESULT WriteText(IClipElement* element, std::string& text) = 0;
    // Builds a tree from a document whose root's owner is owner. On success
    // *out holds the root with one reference, owned by the caller; on failure
    // *out is null and nothing of the tree is left.
    virtual HRESULT ParseText(const char* text, IClipElement** out, IDataElement* owner) = 0;
};

}  // namespace Corvane::SDK
