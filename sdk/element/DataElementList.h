#pragma once

// The list of elements and its enumerator. A concrete list differs from
// DataElementList only in its item class and its type code, so it is one line:
//
//   using AudioElementList = ElementList<AudioElement, ElementType::AudioList>;

#include <cstdint>
#include <vector>

#include "framework/object/ComPtr.h"
#include "sdk/element/DataElement.h"

namespace Corvane::SDK {

class DataElementList : public DataElementOf<IDataElementList> {
public:
    int32_t GetCount() override;
    IDataElement* GetItem(int32_t index) override;
    HRESULT AddNewAs(int32_t index, const GUID& riid, void** out) override;
    HRESULT AddNew(int32_t index, IDataElement** out) override;
    HRESULT RemoveAt(int32_t index) override;
    HRESULT RemoveByText(const char* text) override;
    HRESULT Remove(IDataElement* element) override;
    void Clear() override;
    HRESULT CreateEnumerator(IDataElementEnumerator** out) override;

    // Shared by every enumerator on this list: false once the list changed,
    // true again when an enumerator is made or reset.
    bool EnumerationValid() const noexcept { return enumerationValid_; }
    void SetEnumerationValid() noexcept { enumerationValid_ = true; }

protected:
    DataElementList(ElementType type, IDataElement* owner) noexcept : DataElementOf(type, owner) {}

    // Makes a new element of the item class, whose owner is this list's
    // IDataElement, into item (HeldElement::HoldNew).
    virtual HRESULT CreateItem(HeldElement& item) = 0;

private:
    // Takes the item out first and lets go of it afterwards, so the list is
    // consistent whatever the release does.
    void EraseAt(size_t index) noexcept;

    std::vector<HeldElement> items_;
    bool enumerationValid_ = true;
};

template <class Item, ElementType ListType>
class ElementList final : public DataElementList {
public:
    explicit ElementList(IDataElement* owner) noexcept : DataElementList(ListType, owner) {}

protected:
    HRESULT CreateItem(HeldElement& item) override { return item.HoldNew<Item>(this); }
};

class DataElementEnumerator final : public quenna::Implements<IDataElementEnumerator> {
public:
    // Holds a reference on the list for its whole life.
    explicit DataElementEnumerator(DataElementList& list) : list_(&list) {}

    HRESULT Next(int32_t count, IDataElement** items, int32_t* fetched) override;
    HRESULT Skip(int32_t count) override;
    void Reset() override;

private:
    quenna::ComPtr<DataElementList> list_;
    // An index, not an iterator: a list that shrank since the last step makes
    // a position past its end, which counts as the end.
    int32_t position_ = 0;
};

}  // namespace Corvane::SDK
