#pragma once

// An ordered map of texts that callers hand to the web service's listings as
// extra query items, and its enumerator. Neither takes a lock: a collection
// and its enumerators are used by one thread at a time.

#include <cstdint>

#include "platform/WinTypes.h"

namespace Corvane::SDK {

struct IKeyValueEnumerator;

// Keys are unique and ordered byte by byte (as unsigned bytes; a key that is
// the start of another comes first). Texts handed out point into the
// collection and stay valid until that entry changes or goes, or the
// collection is destroyed. SetValue, Remove and Clear make every enumerator
// fail with 0xA0010104 until one of them is reset or a new one is made.
struct IKeyValueCollection : IUnknown {
    static constexpr GUID Iid = MakeGuid("{718B7978-5176-42C1-B3F4-593FED234FB4}");

    virtual int32_t GetCount() = 0;
    // S_OK when the key is there, S_FALSE when not.
    virtual HRESULT Contains(const char* key) = 0;
    // *value is null unless the key is there (S_OK); S_FALSE when it is not.
    virtual HRESULT GetValue(const char* key, const char** value) = 0;
    // Inserts or replaces; an empty key is E_INVALIDARG, an empty value is kept.
    virtual HRESULT SetValue(const char* key, const char* value) = 0;
    // S_FALSE when the key is not there.
    virtual HRESULT Remove(const char* key) = 0;
    virtual void Clear() = 0;
    // A new enumerator at the first entry; it holds a reference on the collection.
    virtual HRESULT CreateEnumerator(IKeyValueEnumerator** out) = 0;

protected:
    ~IKeyValueCollection() = default;
};

struct IKeyValueEnumerator : IUnknown {
    static constexpr GUID Iid = MakeGuid("{08C3F9CC-7794-44EE-80E0-F8CF75881D7C}");

    // Hands out up to count pairs into keys[i] and values[i] (the first count
    // slots are set to null first); S_FALSE when fewer were left. fetched may
    // be null only when count is 1.
    virtual HRESULT Next(int32_t count, const char** keys, const char** values, uint32_t* fetched) = 0;
    // S_FALSE when the end came before count entries were passed.
    virtual HRESULT Skip(int32_t count) = 0;
    // Back to the first entry; makes the collection enumerable again.
    virtual void Reset() = 0;

protected:
    ~IKeyValueEnumerator() = default;
};

}  // namespace Corvane::SDK
