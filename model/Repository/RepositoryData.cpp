/*
 * Looks up a property by id and moves its value in or out as bytes, answering an id without a
 * property with E_INVALIDARG. A non-text read goes straight to the property, while a text is first
 * borrowed as a pointer and then copied into the caller's buffer. Writes of both kinds reach the
 * property with value and size unchanged.
 */
#include "model/Repository/RepositoryData.h"

#include <cstring>

#include "framework/object/ErrorHandling.h"

namespace Corvane::Model::Repository {

const RepositoryDataProperty* RepositoryData::Find(int32_t id) const {
    const auto found = properties_.find(id);
    return found == properties_.end() ? nullptr : found->second.get();
}

RepositoryDataProperty* RepositoryData::Find(int32_t id) {
    const auto found = properties_.find(id);
    return found == properties_.end() ? nullptr : found->second.get();
}

HRESULT RepositoryData::GetValue(int32_t id, void* buffer, int32_t size, int32_t* needed) const {
    const RepositoryDataProperty* property = Find(id);
    if (property == nullptr) return E_INVALIDARG;
    if (!property->IsString()) return property->GetValue(buffer, size, needed);

    // Text is copied out, and its length counts the terminating zero.
    const char* text = nullptr;
    // The pointer leads into the property's own string and may dangle after the next SetValue on
    // it, hence the copy below.
    const HRESULT result = property->GetValue(&text, int32_t{sizeof text}, nullptr);
    if (FAILED(result)) return result;
    const size_t length = std::strlen(text) + 1;
    if (length > static_cast<size_t>(INT32_MAX)) return E_OUTOFMEMORY;
    const int32_t textSize = static_cast<int32_t>(length);
    // A null buffer asks for the size alone: "abc" reports 4, whatever size says.
    if (buffer == nullptr) {
        if (needed == nullptr) return E_POINTER;
        *needed = textSize;
        return S_OK;
    }
    // Leaves buffer and needed untouched.
    if (size < textSize) return E_OUTOFMEMORY;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, text, length);
    if (needed != nullptr) *needed = textSize;
    return S_OK;
}

HRESULT RepositoryData::SetValue(int32_t id, const void* value, int32_t size) {
    RepositoryDataProperty* property = Find(id);
    if (property == nullptr) return E_INVALIDARG;
    // Copying a text may fail to allocate.
    return quenna::RunGuarded([&] { return property->SetValue(value, size); });
}

}  // namespace Corvane::Model::Repository
