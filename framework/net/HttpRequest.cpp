/*
 * Stores the parts of one request and hands them out again by buffer, by index or by count. The
 * text setters copy what they are given, so the caller's strings need not outlast the call. Query
 * parameters and headers share NameValueList, while the files are a plain list that may hold a
 * path twice.
 */
#include "framework/net/HttpRequest.h"

#include <algorithm>

#include "framework/net/BodyBytes.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::net {
namespace {

// An empty list has no valid index; with two entries only 0 and 1 pass.
bool IsIndexOf(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

HRESULT CountOf(size_t size, int32_t* count) {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<int32_t>(size);
    return S_OK;
}

}  // namespace

HRESULT HttpRequest::NameValueList::Count(int32_t* count) const { return CountOf(pairs_.size(), count); }

HRESULT HttpRequest::NameValueList::Get(int32_t index, HttpNameValue* out) const {
    if (!IsIndexOf(index, pairs_.size())) return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    const auto& pair = pairs_[static_cast<size_t>(index)];
    // Both pointers lead into the stored strings. They hold only until the list is next changed,
    // since even adding another pair can move them.
    out->name = pair.first.c_str();
    out->value = pair.second.c_str();
    return S_OK;
}

HRESULT HttpRequest::NameValueList::Set(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    // An empty value is refused and does not delete the pair; Remove does that.
    if (*name == '\0' || *value == '\0') return E_INVALIDARG;
    return RunGuarded([&] {
        auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == name; });
        // A known name keeps its place in the order and only its value changes; a new name goes to
        // the end.
        if (found != pairs_.end()) {
            found->second = value;
        } else {
            pairs_.emplace_back(name, value);
        }
        return S_OK;
    });
}

HRESULT HttpRequest::NameValueList::Remove(const char* name) {
    if (name == nullptr) return E_POINTER;
    if (*name == '\0') return E_INVALIDARG;
    auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == name; });
    // Nothing to remove is a success code, so a FAILED test does not trip on it.
    if (found == pairs_.end()) return S_FALSE;
    pairs_.erase(found);
    return S_OK;
}

HRESULT HttpRequest::NameValueList::Clear() {
    pairs_.clear();
    return S_OK;
}

HRESULT HttpRequest::GetMethod(int32_t* method) {
    if (method == nullptr) return E_POINTER;
    *method = method_;
    return S_OK;
}

HRESULT HttpRequest::SetRoute(const char* route) {
    return RunGuarded([&] {
        // Null clears the route, whereas SetUrl refuses null and empty text.
        route_ = route != nullptr ? route : "";
        return S_OK;
    });
}

HRESULT HttpRequest::GetRoute(char* buffer, int32_t size, int32_t* length) {
    return WriteText(route_, buffer, size, length);
}

HRESULT HttpRequest::GetUrl(char* buffer, int32_t size, int32_t* length) {
    return WriteText(url_, buffer, size, length);
}

HRESULT HttpRequest::SetUrl(const char* url) {
    if (url == nullptr) return E_POINTER;
    if (*url == '\0') return E_INVALIDARG;
    return RunGuarded([&] {
        url_ = url;
        return S_OK;
    });
}

HRESULT HttpRequest::GetBody(void* buffer, int32_t size, int32_t* length) {
    return WriteBytes(body_, buffer, size, length);
}

HRESULT HttpRequest::SetBody(const void* data, int32_t length) {
    return RunGuarded([&] {
        // The new body is complete before it is assigned, so an exception while making it leaves
        // the old one in place.
        body_ = BodyFromBytes(data, length);
        return S_OK;
    });
}

HRESULT HttpRequest::GetFileCount(int32_t* count) { return CountOf(files_.size(), count); }

HRESULT HttpRequest::GetFile(int32_t index, const char** path) {
    if (path == nullptr) return E_POINTER;
    // The path handed out points into files_ and is good only until AddFile or ClearFiles is
    // called.
    if (!IsIndexOf(index, files_.size())) return E_INVALIDARG;
    *path = files_[static_cast<size_t>(index)].c_str();
    return S_OK;
}

HRESULT HttpRequest::AddFile(const char* path) {
    if (path == nullptr) return E_POINTER;
    return RunGuarded([&] {
        files_.emplace_back(path);
        return S_OK;
    });
}

HRESULT HttpRequest::ClearFiles() {
    files_.clear();
    return S_OK;
}

}  // namespace quenna::net
