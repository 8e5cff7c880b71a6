/*
 * Keeps typed properties in two linked structures: a list that owns them in insertion order and a
 * map from id to list entry. Every change goes to both under the exclusive lock and raises a
 * change counter. Enumerators hold a list position together with the counter value it was taken at
 * and come back through Take, which refuses a position from before the last change.
 */
#include "framework/config/Configuration.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "framework/config/ConfigurationPropertyEnumerator.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"

namespace quenna::config {

HRESULT Configuration::GetCount(int32_t* count) {
    if (count == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        *count = static_cast<int32_t>(std::min<size_t>(byId_.size(), std::numeric_limits<int32_t>::max()));
        return S_OK;
    });
}

HRESULT Configuration::Contains(const char* id) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    return RunGuarded([&] {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        return byId_.find(id) != byId_.end() ? S_OK : S_FALSE;
    });
}

HRESULT Configuration::GetProperty(const char* id, IConfigurationProperty** out) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        const auto found = byId_.find(id);
        if (found == byId_.end()) return QUENNA_E_NOT_FOUND;
        // The reference is taken while the shared lock is held; after it, another thread could
        // remove the property and release the list's reference.
        return ComPtr<IConfigurationProperty>(*found->second).CopyTo(out);
    });
}

HRESULT Configuration::AddProperty(const char* id, bool readOnly, bool encrypt, int32_t valueType,
                                   IConfigurationProperty** out) {
    if (id == nullptr) return E_POINTER;
    if (*id == '\0') return E_INVALIDARG;
    if (valueType < ConfigurationValueTypeInt || valueType > ConfigurationValueTypeString) return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        // Built before the lock to keep this allocation out of the exclusive section; when the id
        // turns out to be taken, the new property is simply dropped.
        auto property = MakeObject<ConfigurationProperty>(id, readOnly, encrypt, valueType);
        std::unique_lock<std::shared_mutex> lock(mutex_);
        if (byId_.find(id) != byId_.end()) return QUENNA_E_ALREADY_EXISTS;
        // The list entry is taken back when the map cannot take the property.
        const Order::iterator entry = order_.insert(order_.end(), property);
        try {
            // emplace allocates a node and can throw. Without the rollback the list would hold a
            // property that enumeration shows but GetProperty cannot find.
            byId_.emplace(property->Id(), entry);
        } catch (...) {
            order_.erase(entry);
            throw;
        }
        // Reached only once both structures hold the property, so a refused or failed add leaves
        // running enumerators usable.
        ++changeCount_;
        *out = property.Detach();
        return S_OK;
    });
}

HRESULT Configuration::RemoveProperty(const char* id) {
    if (id == nullptr) return E_POINTER;
    return RunGuarded([&] {
        Order removed;  // released after the lock
        std::unique_lock<std::shared_mutex> lock(mutex_);
        const auto found = byId_.find(id);
        if (found == byId_.end()) return S_FALSE;
        // Splicing moves the node without allocating, and has to come before the erase, which
        // invalidates found.
        removed.splice(removed.end(), order_, found->second);
        byId_.erase(found);
        ++changeCount_;
        return S_OK;
    });
}

HRESULT Configuration::Clear() {
    return RunGuarded([&] {
        Order removed;  // released after the lock
        std::unique_lock<std::shared_mutex> lock(mutex_);
        removed.swap(order_);
        byId_.clear();
        // Raised even when the collection was already empty, so enumerators go out of date then
        // too.
        ++changeCount_;
        return S_OK;
    });
}

HRESULT Configuration::GetEnumerator(IConfigurationPropertyEnumerator** out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        *out = MakeObject<ConfigurationPropertyEnumerator>(ComPtr<Configuration>(this)).Detach();
        return S_OK;
    });
}

Configuration::Position Configuration::First() const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    // Place and counter are read under one lock, so they describe the same state of the
    // collection.
    return {order_.cbegin(), changeCount_};
}

HRESULT Configuration::Take(Position& position, int32_t count, IConfigurationProperty** items,
                            int32_t& taken) const {
    taken = 0;
    std::shared_lock<std::shared_mutex> lock(mutex_);
    // Checked before next is used, as the entry it points to may be gone after a removal.
    if (position.changeCount != changeCount_) return QUENNA_E_COLLECTION_CHANGED;
    // With three properties left and a count of 5, taken ends at 3 and next at the end of the
    // list; a further call takes 0 and still gives S_OK. The enumerator turns the shortfall into
    // S_FALSE.
    for (; taken < count && position.next != order_.cend(); ++taken, ++position.next) {
        if (items != nullptr) items[taken] = ComPtr<IConfigurationProperty>(*position.next).Detach();
    }
    return S_OK;
}

}  // namespace quenna::config
