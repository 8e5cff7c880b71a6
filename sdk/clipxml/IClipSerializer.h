#pragma once

// Reads clip metadata documents into clip element trees. Created through
// CorvaneSDK_CreateInstance with Corvane::SDK::CLSID_XmlClipSerializer.

#include <cstdint>

#include "sdk/element/ClipElementInterfaces.h"

namespace Corvane::SDK {

struct IClipSerializer : IUnknown {
    static constexpr GUID Iid = MakeGuid("{F4D4B7A0-538B-4EE4-A6FD-2B4AB1D0A7A0}");

    // The document for element through a caller's buffer, with the buffer rule
    // of every text getter; the first size bytes of the buffer are zeroed first.
    virtual HRESULT Serialize(IClipElement* element, char* buffer, int32_t size, int32_t* needed) = 0;
    // Writes the document for element to the file at path (UTF-8).
    virtual HRESULT SaveToFile(IClipElement* element, const char* path) = 0;
    // Reads a document, from the file at pathOrText (UTF-8) when fromFile is
    // true, else from pathOrText itself. On success *out holds the new root,
    // with one reference for the caller, and owner (may be null) is its owner.
    // On failure *out is null.
    virtual HRESULT Deserialize(bool fromFile, const char* pathOrText, IClipElement** out, IDataElement* owner) = 0;

protected:
    ~IClipSerializer() = default;
};

}  // namespace Corvane::SDK
