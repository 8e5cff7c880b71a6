/*
 * Keeps a table of sinks per channel plus a global switch and minimum level, and makes the loggers
 * that consult them. AddSink and the two removal calls edit the table. A logger comes back through
 * CollectSinks for every record that passes its own filter, so a change here takes effect from the
 * next record without touching existing loggers. One mutex covers the three fields; querying a
 * sink or dropping its last reference runs foreign code, so the locals are laid out to do that
 * outside the lock.
 */
#include "framework/logging/LogManager.h"

#include <algorithm>
#include <utility>

#include "framework/logging/Logger.h"
#include "framework/object/ErrorHandling.h"

namespace quenna::logging {
namespace {

// Two pointers to one sink may differ; its IUnknown does not. Asked for
// outside the manager's lock, as it calls into the sink.
ComPtr<IUnknown> IdentityOf(ILogSink* sink) {
    ComPtr<IUnknown> identity;
    // A sink that refuses the query is known by its own pointer instead, so RemoveSink then finds
    // it only through the same pointer that AddSink was given.
    if (FAILED(ComPtr<ILogSink>(sink).As(identity))) identity = ComPtr<IUnknown>(sink);
    return identity;
}

}  // namespace

HRESULT LogManager::GetEnabled(bool* out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        *out = enabled_;
        return S_OK;
    });
}

HRESULT LogManager::SetEnabled(bool enabled) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        enabled_ = enabled;
        return S_OK;
    });
}

HRESULT LogManager::GetLevel(int32_t* out) {
    if (out == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        *out = level_;
        return S_OK;
    });
}

HRESULT LogManager::SetLevel(uint32_t level) {
    // The minimum is inclusive: at LogLevelFatal a Fatal record still passes, since 5 < 5 is
    // false. Only SetEnabled(false) silences the manager altogether.
    if (level > LogLevelFatal) return E_INVALIDARG;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        level_ = static_cast<int32_t>(level);
        return S_OK;
    });
}

HRESULT LogManager::CreateLogger(const char* name, ILogger** out, int32_t channel) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (channel < 0) return E_INVALIDARG;
    // The new logger shares nothing with the manager's fields, so no lock is
    // taken here: a logger's mutex is never taken inside the manager's.
    return RunGuarded([&] {
        *out = MakeObject<Logger>(ComPtr<LogManager>(this), name, channel).Detach();
        return S_OK;
    });
}

HRESULT LogManager::AddSink(ILogSink* sink, int32_t channel) {
    if (sink == nullptr || channel < 0) return E_INVALIDARG;
    return RunGuarded([&] {
        Entry entry{ComPtr<ILogSink>(sink), IdentityOf(sink).Get()};
        std::lock_guard<std::mutex> lock(mutex_);
        // The channel's list is made on first use. A sink added twice to one channel gets two
        // entries and receives each record twice; each RemoveSink call takes out one of them.
        channels_[channel].push_back(std::move(entry));
        return S_OK;
    });
}

HRESULT LogManager::RemoveSink(ILogSink* sink, int32_t channel) {
    if (sink == nullptr) return S_FALSE;
    return RunGuarded([&] {
        const ComPtr<IUnknown> identity = IdentityOf(sink);
        // Released after the lock: the last reference may destroy the sink.
        ComPtr<ILogSink> removed;
        // Locals are destroyed in reverse order, so the lock has to stay declared below removed
        // and identity to be released before them.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = channels_.find(channel);
        if (found == channels_.end()) return S_FALSE;
        std::vector<Entry>& entries = found->second;
        const auto match = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.identity == identity.Get(); });
        if (match == entries.end()) return S_FALSE;
        removed = std::move(match->sink);
        entries.erase(match);
        return S_OK;
    });
}

HRESULT LogManager::RemoveAllSinks(int32_t channel) {
    return RunGuarded([&] {
        // Released after the lock: the last references may destroy sinks.
        std::map<int32_t, std::vector<Entry>> removed;
        std::lock_guard<std::mutex> lock(mutex_);
        if (channel < 0) {
            removed.swap(channels_);
        } else if (const auto found = channels_.find(channel); found != channels_.end()) {
            // Moves the map node over whole, so no sink is copied or released while the lock is
            // held.
            removed.insert(channels_.extract(found));
        }
        return S_OK;
    });
}

bool LogManager::CollectSinks(uint32_t level, int32_t channel, std::vector<ComPtr<ILogSink>>& sinks) {
    sinks.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_ || static_cast<int32_t>(level) < level_) return false;
    // A channel without sinks still returns true with an empty list: the record was not filtered,
    // it just reaches nobody.
    if (const auto found = channels_.find(channel); found != channels_.end()) {
        for (const Entry& entry : found->second) sinks.push_back(entry.sink);
    }
    return true;
}

}  // namespace quenna::logging
