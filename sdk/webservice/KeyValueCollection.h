#pragma once

#include <map>
#include <optional>
#include <string>

#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "sdk/webservice/IKeyValueCollection.h"

namespace Corvane::SDK {

// Used by one thread at a time, like every collection and its enumerators.
class KeyValueCollection final : public quenna::Implements<IKeyValueCollection> {
public:
    // std::less<std::string> compares as unsigned bytes, a shorter key first on a tie.
    using Entries = std::map<std::string, std::string>;

    int32_t GetCount() override;
    HRESULT Contains(const char* key) override;
    HRESULT GetValue(const char* key, const char** value) override;
    HRESULT SetValue(const char* key, const char* value) override;
    HRESULT Remove(const char* key) override;
    void Clear() override;
    HRESULT CreateEnumerator(IKeyValueEnumerator** out) override;

    const Entries& GetEntries() const noexcept { return entries_; }
    bool IsEnumerable() const noexcept { return enumerable_; }
    void SetEnumerable() noexcept { enumerable_ = true; }

private:
    Entries entries_;
    // Shared by every enumerator: false after a change until one is reset or made.
    bool enumerable_ = true;
};

class KeyValueEnumerator final : public quenna::Implements<IKeyValueEnumerator> {
public:
    explicit KeyValueEnumerator(KeyValueCollection& collection) : collection_(&collection) {}

    HRESULT Next(int32_t count, const char** keys, const char** values, uint32_t* fetched) override;
    HRESULT Skip(int32_t count) override;
    void Reset() override;

private:
    // The entry after the last one handed out, found by key, so that an entry
    // removed since is never read.
    KeyValueCollection::Entries::const_iterator Position() const;

    quenna::ComPtr<KeyValueCollection> collection_;
    std::optional<std::string> lastKey_;  // none: at the first entry
};

}  // namespace Corvane::SDK
