#pragma once

// The interfaces shared by every element of the cloud client library: the
// element itself, the list of elements and the list's enumerator. Callers
// tell element classes apart by QueryInterface for the class interface, never
// by the type code, which several classes share.

#include <cstdint>

#include "platform/WinTypes.h"

namespace Corvane::SDK {

struct IDataElement : IUnknown {
    static constexpr GUID Iid = MakeGuid("{B45283C0-4566-4F61-8F2E-974518787948}");

    virtual int32_t GetElementType() = 0;
    // The element's generic text (never null), separate from the texts of its
    // class interface; valid until the next SetText or the element's end.
    virtual const char* GetText() = 0;
    // Copies the text; null empties it.
    virtual void SetText(const char* text) = 0;
    // The parent element or list that holds this one, lent; null for a root
    // and for an element that its parent or list has let go of.
    virtual IDataElement* GetOwner() = 0;

protected:
    ~IDataElement() = default;
};

struct IDataElementEnumerator;

// Item getters lend their result; AddNew, AddNewAs and CreateEnumerator hand
// out a new reference. Every successful change invalidates the enumerators.
struct IDataElementList : IDataElement {
    static constexpr GUID Iid = MakeGuid("{5E06AE64-94AB-4854-B76B-5ADA4F8586D4}");

    virtual int32_t GetCount() = 0;
    // Null when index is negative or not below the count.
    virtual IDataElement* GetItem(int32_t index) = 0;
    // AddNew, then QueryInterface of the new item for riid; the item stays in
    // the list also when that query fails.
    virtual HRESULT AddNewAs(int32_t index, const GUID& riid, void** out) = 0;
    // Inserts before index when 0 <= index < count, else appends (callers
    // append with -1).
    virtual HRESULT AddNew(int32_t index, IDataElement** out) = 0;
    // E_INVALIDARG when index is out of range.
    virtual HRESULT RemoveAt(int32_t index) = 0;
    // Removes the first item whose GetText equals text byte for byte; S_FALSE when none does.
    virtual HRESULT RemoveByText(const char* text) = 0;
    // Removes the item that is the same object (same IUnknown); S_FALSE when none is.
    virtual HRESULT Remove(IDataElement* element) = 0;
    virtual void Clear() = 0;
    virtual HRESULT CreateEnumerator(IDataElementEnumerator** out) = 0;

protected:
    ~IDataElementList() = default;
};

// Walks a list; holds a reference on it. A change of the list makes Next and
// Skip fail with 0xA0010104 (quenna::QUENNA_E_COLLECTION_CHANGED) until an
// enumerator on it is reset or a new one is made.
struct IDataElementEnumerator : IUnknown {
    static constexpr GUID Iid = MakeGuid("{8C77D502-A503-48DE-AE58-305DB8F8937B}");

    // Hands out up to count items, each with a reference; S_FALSE when the end
    // came first. fetched may be null only when count is 1.
    virtual HRESULT Next(int32_t count, IDataElement** items, int32_t* fetched) = 0;
    // S_FALSE when the end came before count items were skipped.
    virtual HRESULT Skip(int32_t count) = 0;
    virtual void Reset() = 0;

protected:
    ~IDataElementEnumerator() = default;
};

}  // namespace Corvane::SDK
