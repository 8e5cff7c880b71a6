#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

namespace Corvane::Model::Service {

// The waiting requests of one kind, oldest first. Callers on any thread push;
// the service thread polls the count and pops one request at a time. Every
// operation holds the queue's own mutex for itself only and calls nothing
// outside the queue.
//
// T says which requests count as the same one:
//   bool IsSameRequest(const T& other) const;
template <class T>
class RequestQueue final {
public:
    // Appends request unless the same request is waiting already (which then
    // keeps its own fields). True when appended.
    bool Push(const T& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (FindLocked(request) != requests_.end()) return false;
        requests_.push_back(request);
        return true;
    }

    // Puts the same request waiting already, with its own fields, or else
    // request in front of all others. Always true.
    bool PushToFront(const T& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto waiting = FindLocked(request);
        if (waiting == requests_.end()) {
            requests_.push_front(request);
        } else {
            std::rotate(requests_.begin(), waiting, std::next(waiting));
        }
        return true;
    }

    // Moves the same request waiting already, with its own fields, behind all
    // others, or else appends request. Always true.
    bool PushOrMoveToBack(const T& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto waiting = FindLocked(request);
        if (waiting == requests_.end()) {
            requests_.push_back(request);
        } else {
            std::rotate(waiting, std::next(waiting), requests_.end());
        }
        return true;
    }

    // The request at the front, taken out; nothing when the queue is empty.
    std::optional<T> PopFront() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.empty()) return std::nullopt;
        std::optional<T> front(std::move(requests_.front()));
        requests_.pop_front();
        return front;
    }

    // The first waiting request for which matches(request) holds, taken
    // out; the others keep their order. Nothing when none matches.
    template <class Matches>
    std::optional<T> TakeFirst(Matches&& matches) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(requests_.begin(), requests_.end(), matches);
        if (found == requests_.end()) return std::nullopt;
        std::optional<T> taken(std::move(*found));
        requests_.erase(found);
        return taken;
    }

    // Whether a request for which matches(request) holds is waiting; the queue stays as it is.
    template <class Matches>
    bool Contains(Matches&& matches) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(requests_.begin(), requests_.end(), matches);
    }

    // Whether a request for which matches(request) holds is waiting. The one
    // found and every request in front of it move behind the others, in their
    // order, as if they had been popped up to the match and pushed back.
    template <class Matches>
    bool SearchAndRestore(Matches&& matches) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(requests_.begin(), requests_.end(), matches);
        if (found == requests_.end()) return false;
        std::rotate(requests_.begin(), std::next(found), requests_.end());
        return true;
    }

    // Takes out every waiting request for which matches(request) holds, in
    // their order; the others keep theirs.
    template <class Matches>
    std::vector<T> TakeAll(Matches&& matches) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<T> taken;
        const auto kept = std::stable_partition(requests_.begin(), requests_.end(),
                                                [&](const T& request) { return !matches(request); });
        std::move(kept, requests_.end(), std::back_inserter(taken));
        requests_.erase(kept, requests_.end());
        return taken;
    }

    // The waiting requests, in their order; they stay waiting.
    std::vector<T> Waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<T>(requests_.begin(), requests_.end());
    }

    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.size();
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

private:
    typename std::deque<T>::iterator FindLocked(const T& request) {
        return std::find_if(requests_.begin(), requests_.end(),
                            [&](const T& waiting) { return waiting.IsSameRequest(request); });
    }

    mutable std::mutex mutex_;
    std::deque<T> requests_;
};

}  // namespace Corvane::Model::Service
