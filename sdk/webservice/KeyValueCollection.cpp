#include "sdk/webservice/KeyValueCollection.h"

#include <algorithm>
#include <limits>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"

namespace Corvane::SDK {

int32_t KeyValueCollection::GetCount() {
    return static_cast<int32_t>(std::min<size_t>(entries_.size(), std::numeric_limits<int32_t>::max()));
}

HRESULT KeyValueCollection::Contains(const char* key) {
    if (key == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] { return entries_.count(key) != 0 ? S_OK : S_FALSE; });
}

HRESULT KeyValueCollection::GetValue(const char* key, const char** value) {
    if (key == nullptr || value == nullptr) return E_POINTER;
    *value = nullptr;
    return quenna::RunGuarded([&] {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return S_FALSE;
        *value = found->second.c_str();
        return S_OK;
    });
}

HRESULT KeyValueCollection::SetValue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return E_POINTER;
    if (*key == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        entries_.insert_or_assign(key, value);
        enumerable_ = false;
        return S_OK;
    });
}

HRESULT KeyValueCollection::Remove(const char* key) {
    if (key == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] {
        if (entries_.erase(key) == 0) return S_FALSE;
        enumerable_ = false;
        return S_OK;
    });
}

void KeyValueCollection::Clear() {
    entries_.clear();
    enumerable_ = false;
}

HRESULT KeyValueCollection::CreateEnumerator(IKeyValueEnumerator** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<KeyValueEnumerator>(*this).Detach();
        enumerable_ = true;
        return S_OK;
    });
}

KeyValueCollection::Entries::const_iterator KeyValueEnumerator::Position() const {
    const auto& entries = collection_->GetEntries();
    return lastKey_ ? entries.upper_bound(*lastKey_) : entries.begin();
}

HRESULT KeyValueEnumerator::Next(int32_t count, const char** keys, const char** values, uint32_t* fetched) {
    if (count <= 0) return E_INVALIDARG;
    if (keys == nullptr || values == nullptr) return E_POINTER;
    if (count > 1 && fetched == nullptr) return E_POINTER;
    for (int32_t i = 0; i < count; ++i) keys[i] = values[i] = nullptr;
    if (fetched != nullptr) *fetched = 0;
    if (!collection_->IsEnumerable()) return quenna::QUENNA_E_COLLECTION_CHANGED;
    return quenna::RunGuarded([&] {
        const auto end = collection_->GetEntries().end();
        int32_t handedOut = 0;
        for (auto entry = Position(); entry != end && handedOut < count; ++entry, ++handedOut) {
            keys[handedOut] = entry->first.c_str();
            values[handedOut] = entry->second.c_str();
            lastKey_ = entry->first;
        }
        if (fetched != nullptr) *fetched = static_cast<uint32_t>(handedOut);
        return handedOut == count ? S_OK : S_FALSE;
    });
}

HRESULT KeyValueEnumerator::Skip(int32_t count) {
    if (count < 0) return E_INVALIDARG;
    if (!collection_->IsEnumerable()) return quenna::QUENNA_E_COLLECTION_CHANGED;
    return quenna::RunGuarded([&] {
        const auto end = collection_->GetEntries().end();
        int32_t passed = 0;
        for (auto entry = Position(); entry != end && passed < count; ++entry, ++passed) lastKey_ = entry->first;
        return passed == count ? S_OK : S_FALSE;
    });
}

void KeyValueEnumerator::Reset() {
    lastKey_.reset();
    collection_->SetEnumerable();
}

}  // namespace Corvane::SDK
