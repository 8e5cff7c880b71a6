#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace quenna {

// State that one object keeps for each thread that uses it, such as the
// thread's database connection or whether the thread is in a transaction.
// Each thread keeps the states of every object in a table of its own, and
// only that thread ever touches them, so a state needs no lock.
//
// A thread's states go when the thread ends. When an object goes first, its
// state on the destroying thread goes at once; its states on other threads
// go at those threads' next use of a PerThread<State> of any object, or at
// their end. State is default-constructible.
template <class State>
class PerThread {
public:
    PerThread() : id_(Registry().Add()) {}
    ~PerThread() {
        Registry().Remove(id_);
        // An object may go while its thread ends, after that thread's table.
        if (!tableGone_) Table::OfCallingThread().Erase(id_);
    }
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    // The calling thread's state, or null when it has none.
    State* Find() { return Table::OfCallingThread().Find(id_); }
    // The calling thread's state, made when it has none.
    State& Get() { return Table::OfCallingThread().Get(id_); }

private:
    // The ids of the objects alive now. Ids are never reused, so a thread can
    // tell its states of objects that have gone.
    class LiveIds {
    public:
        uint64_t Add() {
            std::lock_guard<std::mutex> lock(mutex_);
            ids_.insert(nextId_);
            return nextId_++;
        }
        void Remove(uint64_t id) {
            std::lock_guard<std::mutex> lock(mutex_);
            ids_.erase(id);
            ++removals_;
        }
        // Changes whenever an object goes, so that a table looks for gone
        // objects only then.
        uint64_t Removals() const { return removals_.load(); }
        // Moves the entries of objects that have gone out of states.
        template <class Map>
        std::vector<typename Map::node_type> TakeGone(Map& states) {
            std::vector<typename Map::node_type> gone;
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto entry = states.begin(); entry != states.end();) {
                const auto next = std::next(entry);
                if (ids_.count(entry->first) == 0) gone.push_back(states.extract(entry));
                entry = next;
            }
            return gone;
        }

    private:
        std::mutex mutex_;
        uint64_t nextId_ = 1;
        std::set<uint64_t> ids_;
        std::atomic<uint64_t> removals_{0};
    };

    static LiveIds& Registry() {
        static LiveIds registry;
        return registry;
    }

    // The calling thread's states, by object id.
    class Table {
    public:
        static Table& OfCallingThread() {
            thread_local Table table;
            return table;
        }
        Table() = default;
        ~Table() { tableGone_ = true; }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        State* Find(uint64_t id) {
            DropGone();
            const auto found = states_.find(id);
            return found != states_.end() ? &found->second : nullptr;
        }
        State& Get(uint64_t id) {
            DropGone();
            return states_[id];
        }
        void Erase(uint64_t id) { states_.erase(id); }

    private:
        // The states of objects that went while this thread was elsewhere
        // are destroyed here, outside the registry's lock.
        void DropGone() {
            const uint64_t removals = Registry().Removals();
            if (removals == seenRemovals_) return;
            seenRemovals_ = removals;
            Registry().TakeGone(states_);
        }

        std::map<uint64_t, State> states_;
        uint64_t seenRemovals_ = 0;
    };

    inline static thread_local bool tableGone_ = false;

    const uint64_t id_;
};

}  // namespace quenna
