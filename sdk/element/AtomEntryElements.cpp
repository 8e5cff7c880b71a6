/*
 * Keeps a clip's XML text and the element tree read from it in step. SetContent and
 * SetParsedContent differ in the callable they hand to Replace: one parses the text, the other
 * starts from an element parsed before. Replace alone changes the two members, and GetClip lends
 * the resulting tree.
 */
#include "sdk/element/AtomEntryElements.h"

#include <utility>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "sdk/clipxml/XmlClipSerializer.h"
#include "sdk/element/ClipElements.h"

namespace Corvane::SDK {

template <class ReadTree>
HRESULT ClipContentElement::Replace(const char* xml, ReadTree&& readTree) noexcept {
    clip_.Reset();
    content_.Set("");
    if (*xml == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        IClipElement* root = nullptr;
        const HRESULT read = readTree(&root);
        if (FAILED(read)) return read;
        // The XML reader's roots are ClipElement objects.
        HeldElement clip = HeldElement::Adopt(static_cast<ClipElement*>(root));
        // The text is copied while the new tree is still in the local handle, so a failed copy
        // returns with clip_ empty.
        const HRESULT copied = content_.Set(xml);
        if (FAILED(copied)) return copied;
        clip_ = std::move(clip);
        return S_OK;
    });
}

HRESULT ClipContentElement::SetContent(const char* xml) {
    // Null returns before Replace empties anything, so the former text and clip stay.
    if (xml == nullptr) return E_POINTER;
    return Replace(xml, [&](IClipElement** root) {
        return quenna::MakeObject<XmlClipSerializer>()->ParseText(xml, root, this);
    });
}

HRESULT ClipContentElement::SetParsedContent(const char* xml, const tinyxml2::XMLElement& clipMain) noexcept {
    if (xml == nullptr) return E_POINTER;
    return Replace(xml, [&](IClipElement** root) { return XmlClipSerializer::ReadDocument(clipMain, root, this); });
}

// The cast holds because Replace stores nothing but ClipElement roots.
IClipElement* ClipContentElement::GetClip() { return static_cast<ClipElement*>(clip_.Get()); }

HRESULT SetParsedClipContent(IClipContentElement& content, const char* xml,
                             const tinyxml2::XMLElement* clipMain) noexcept {
    if (clipMain == nullptr) return content.SetContent(xml);
    return static_cast<ClipContentElement&>(content).SetParsedContent(xml, *clipMain);
}

}  // namespace Corvane::SDK
