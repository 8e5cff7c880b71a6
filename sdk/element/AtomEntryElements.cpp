#include "sdk/element/AtomEntryElements.h"

#include <utility>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "sdk/clipxml/XmlClipSerializer.h"
#include "sdk/element/ClipElements.h"

namespace Corvane::SDK {

HRESULT ClipContentElement::SetContent(const char* xml) {
    if (xml == nullptr) return E_POINTER;
    // Text and clip go together: after a failure neither is left.
    clip_.Reset();
    content_.Set("");
    if (*xml == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        IClipElement* root = nullptr;
        const HRESULT parsed = quenna::MakeObject<XmlClipSerializer>()->ParseText(xml, &root, this);
        if (FAILED(parsed)) return parsed;
        // The XML reader's roots are ClipElement objects.
        HeldElement clip = HeldElement::Adopt(static_cast<ClipElement*>(root));
        const HRESULT copied = content_.Set(xml);
        if (FAILED(copied)) return copied;
        clip_ = std::move(clip);
        return S_OK;
    });
}

IClipElement* ClipContentElement::GetClip() { return static_cast<ClipElement*>(clip_.Get()); }

}  // namespace Corvane::SDK
