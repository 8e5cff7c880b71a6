#pragma once

#include "sdk/clipxml/ClipSerializer.h"

namespace Corvane::SDK {

// Reads clip metadata XML of all three schema versions; it does not write.
// Holds no state: any number of threads may use one object at once.
class XmlClipSerializer final : public ClipSerializer {
public:
    // E_NOTIMPL: there is no writer for this format.
    HRESULT WriteText(IClipElement* element, std::string& text) override;
    HRESULT ParseText(const char* text, IClipElement** out, IDataElement* owner) override;
};

}  // namespace Corvane::SDK
