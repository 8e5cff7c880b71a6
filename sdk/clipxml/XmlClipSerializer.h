#pragma once

#include "sdk/clipxml/ClipSerializer.h"

namespace tinyxml2 {
class XMLElement;
}

namespace Corvane::SDK {

// Reads clip metadata XML of all three schema versions; it does not write.
// Holds no state: any number of threads may use one object at once.
class XmlClipSerializer final : public ClipSerializer {
public:
    // E_NOTIMPL: there is no writer for this format.
    HRESULT WriteText(IClipElement* element, std::string& text) override;
    HRESULT ParseText(const char* text, IClipElement** out, IDataElement* owner) override;

    // What ParseText does once the text is parsed: builds the tree from the
    // document's root element ("ClipContent", or "ClipMain" or "ZedraMain"
    // holding one), for a caller that holds the document parsed already.
    static HRESULT ReadDocument(const tinyxml2::XMLElement& documentRoot, IClipElement** out,
                                IDataElement* owner) noexcept;
};

}  // namespace Corvane::SDK
