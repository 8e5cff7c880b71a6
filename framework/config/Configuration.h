#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <shared_mutex>
#include <string>

#include "framework/config/ConfigInterfaces.h"
#include "framework/config/ConfigurationProperty.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// The property collection: a map by id for look-ups and the insertion order
// for enumeration.
//
// Threads: any thread may call any operation at any time. The collection is
// guarded by a reader/writer lock and each property by a lock of its own, so
// every call sees a whole collection and whole values; text is copied into
// the caller's buffer. A load or a save is a series of such calls, so a
// reader on another thread may see a load part way through, and a change
// while a save enumerates makes that save fail with
// QUENNA_E_COLLECTION_CHANGED. An enumerator is used by one thread at a time.
class Configuration final : public Implements<IConfiguration> {
    using Order = std::list<ComPtr<ConfigurationProperty>>;

public:
    HRESULT GetCount(int32_t* count) override;
    HRESULT Contains(const char* id) override;
    HRESULT GetProperty(const char* id, IConfigurationProperty** out) override;
    HRESULT AddProperty(const char* id, bool readOnly, bool encrypt, int32_t valueType,
                        IConfigurationProperty** out) override;
    HRESULT RemoveProperty(const char* id) override;
    HRESULT Clear() override;
    HRESULT GetEnumerator(IConfigurationPropertyEnumerator** out) override;

    // For the enumerators: a place in the insertion order, good while the
    // collection has not changed since it was taken.
    struct Position {
        Order::const_iterator next;
        uint64_t changeCount;
    };
    Position First() const;
    // Moves position past up to count properties and gives how many it
    // passed; items (when not null) receives them, with a reference each.
    // QUENNA_E_COLLECTION_CHANGED, and nothing moved, when the collection has
    // changed since position was taken.
    HRESULT Take(Position& position, int32_t count, IConfigurationProperty** items, int32_t& taken) const;

private:
    mutable std::shared_mutex mutex_;
    // Each property once, in insertion order; the collection's one reference.
    Order order_;
    // std::string compares byte-wise (as unsigned char), shorter first on a common prefix.
    std::map<std::string, Order::iterator, std::less<>> byId_;
    uint64_t changeCount_ = 0;
};

}  // namespace quenna::config
