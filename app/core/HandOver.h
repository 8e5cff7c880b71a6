#pragma once

// The hand-over points between the GUI thread and the controller's threads.
// Each has its own mutex, held only to copy a record or a flag; callers
// never hold two of them at once.

#include <memory>
#include <mutex>
#include <utility>

#include "app/core/ShotRecords.h"

namespace Corvane {

// The last settings record given, with a changed flag. Readers on any thread
// get an immutable snapshot: a record replaced meanwhile stays whole for
// whoever still reads it.
template <class Record>
class SettingsHolder {
public:
    using Snapshot = std::shared_ptr<const Record>;

    SettingsHolder() : record_(std::make_shared<const Record>()) {}
    SettingsHolder(const SettingsHolder&) = delete;
    SettingsHolder& operator=(const SettingsHolder&) = delete;

    // Keeps a copy of record and marks it changed.
    void Set(Record record) {
        Snapshot snapshot = std::make_shared<const Record>(std::move(record));
        std::lock_guard<std::mutex> lock(mutex_);
        record_.swap(snapshot);
        changed_ = true;
    }  // the record before goes here, outside the lock

    Snapshot Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return record_;
    }

    bool IsChanged() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return changed_;
    }

    // The record when it changed since the last take (clearing the flag in
    // the same step, so that a record set meanwhile is not lost), else null.
    Snapshot TakeChanged() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!changed_) return nullptr;
        changed_ = false;
        return record_;
    }

private:
    mutable std::mutex mutex_;
    Snapshot record_;
    bool changed_ = false;
};

// The latest shot-list request of a panel, with a pending flag. A newer
// request replaces one not taken yet.
class RequestMailbox {
public:
    RequestMailbox() = default;
    RequestMailbox(const RequestMailbox&) = delete;
    RequestMailbox& operator=(const RequestMailbox&) = delete;

    void Post(const ShotListRequest& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = request;
        pending_ = true;
    }

    // When a request is pending: copies it into request, clears the flag and
    // answers true, in one step, so that a request posted meanwhile is not lost.
    bool TakePending(ShotListRequest& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_) return false;
        request = request_;
        pending_ = false;
        return true;
    }

    // The last request posted, taken or not.
    ShotListRequest Latest() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }

    // Marks the request pending (or not) without replacing it.
    void SetPending(bool pending) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = pending;
    }

private:
    mutable std::mutex mutex_;
    ShotListRequest request_;
    bool pending_ = false;
};

}  // namespace Corvane
