/*
 * Keeps elements in a vector of holders, one counted reference per item, and walks them by index.
 * Insertions, removals and Clear lower a single flag in the list. Next and Skip test that flag
 * before they read items, and creating or resetting an enumerator raises it again for all
 * enumerators on the list, each of which keeps its own position.
 */
#include "sdk/element/DataElementList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"

namespace Corvane::SDK {

int32_t DataElementList::GetCount() { return static_cast<int32_t>(items_.size()); }

IDataElement* DataElementList::GetItem(int32_t index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].Get()->AsDataElement();
}

HRESULT DataElementList::AddNewAs(int32_t index, const GUID& riid, void** out) {
    // Checked first so that a call that cannot hand anything out changes nothing.
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // This temporary reference ends with the call, so the caller is left with only the one that
    // QueryInterface gives.
    quenna::ComPtr<IDataElement> item;
    const HRESULT added = AddNew(index, item.Put());
    if (FAILED(added)) return added;
    return item->QueryInterface(riid, out);
}

HRESULT DataElementList::AddNew(int32_t index, IDataElement** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        // The item is complete before the vector changes; if creation or growth fails, this holder
        // releases it and the list keeps its old items.
        HeldElement item;
        const HRESULT made = CreateItem(item);
        if (FAILED(made)) return made;
        IDataElement* added = item.Get()->AsDataElement();
        // With three items, index 1 inserts before the second, while 3 and -1 both append.
        if (index >= 0 && index < GetCount()) {
            items_.insert(items_.begin() + index, std::move(item));
        } else {
            items_.push_back(std::move(item));
        }
        enumerationValid_ = false;
        added->AddRef();
        *out = added;
        return S_OK;
    });
}

HRESULT DataElementList::RemoveAt(int32_t index) {
    if (index < 0 || index >= GetCount()) return E_INVALIDARG;
    EraseAt(static_cast<size_t>(index));
    return S_OK;
}

HRESULT DataElementList::RemoveByText(const char* text) {
    if (text == nullptr) return E_POINTER;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (std::strcmp(items_[i].Get()->AsDataElement()->GetText(), text) == 0) {
            EraseAt(i);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT DataElementList::Remove(IDataElement* element) {
    if (element == nullptr) return E_POINTER;
    IUnknown* identity = nullptr;
    {
        quenna::ComPtr<IUnknown> queried;
        if (FAILED(element->QueryInterface(IUnknown::Iid, queried.PutVoid()))) return S_FALSE;
        identity = queried.Get();  // only compared below, never called
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        // Interface pointers to one object may differ, so the match is made on IUnknown, which is
        // the same for every query of an object.
        if (items_[i].Get()->InnerUnknown() == identity) {
            EraseAt(i);
            return S_OK;
        }
    }
    return S_FALSE;
}

void DataElementList::Clear() {
    // The swap empties the list first; the old items are released when this local ends, after the
    // flag is lowered.
    std::vector<HeldElement> dropped;
    dropped.swap(items_);
    enumerationValid_ = false;
}

HRESULT DataElementList::CreateEnumerator(IDataElementEnumerator** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<DataElementEnumerator>(*this).Detach();
        enumerationValid_ = true;
        return S_OK;
    });
}

void DataElementList::EraseAt(size_t index) noexcept {
    HeldElement removed = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    enumerationValid_ = false;
}

HRESULT DataElementEnumerator::Next(int32_t count, IDataElement** items, int32_t* fetched) {
    if (count <= 0) return E_INVALIDARG;
    if (items == nullptr || (fetched == nullptr && count > 1)) return E_POINTER;
    // Slots past the last item stay null: asking for 5 with 2 left gives two items, three nulls, a
    // fetched count of 2 and S_FALSE.
    std::fill(items, items + count, nullptr);
    if (fetched != nullptr) *fetched = 0;
    if (!list_->EnumerationValid()) return quenna::QUENNA_E_COLLECTION_CHANGED;

    const int32_t size = list_->GetCount();
    int32_t handedOut = 0;
    while (handedOut < count && position_ < size) {
        IDataElement* item = list_->GetItem(position_++);
        item->AddRef();
        items[handedOut++] = item;
    }
    if (fetched != nullptr) *fetched = handedOut;
    return handedOut == count ? S_OK : S_FALSE;
}

HRESULT DataElementEnumerator::Skip(int32_t count) {
    if (count < 0) return E_INVALIDARG;
    if (!list_->EnumerationValid()) return quenna::QUENNA_E_COLLECTION_CHANGED;
    const int32_t size = list_->GetCount();
    // The position can lie past the end of a list that shrank: at 5 with 3 items, left is 0
    // instead of -2, so Skip(1) moves to 3 and returns S_FALSE.
    const int32_t left = std::max(0, size - position_);
    if (count <= left) {
        position_ += count;
        return S_OK;
    }
    position_ = size;
    return S_FALSE;
}

void DataElementEnumerator::Reset() {
    position_ = 0;
    list_->SetEnumerationValid();
}

}  // namespace Corvane::SDK
