#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Corvane::Model::Service {

// Listener calls collected while a lock is held and made after it has been
// released, in the order they were added. Declare it before the lock guard:
// what is still queued is delivered when it goes, after the guard has
// unlocked, so an early return loses nothing.
//
//   ListenerCalls<IProxyDownloadEventListener> events(listener_);
//   std::lock_guard<std::mutex> lock(mutex_);
//   events.Add(&IProxyDownloadEventListener::OnStatusChanged, shotId, shotNumber, status, true);
//
// Every argument is copied when it is added: a text parameter (const char*)
// keeps a std::string and a record parameter (const T*) takes the record by
// value, so a call never reads state that the lock guarded. A null listener
// drops every call.
template <class Listener>
class ListenerCalls {
public:
    explicit ListenerCalls(Listener* listener) : listener_(listener) {}
    ~ListenerCalls() { Deliver(); }
    ListenerCalls(const ListenerCalls&) = delete;
    ListenerCalls& operator=(const ListenerCalls&) = delete;

    template <class Result, class... Params, class... Args>
    void Add(Result (Listener::*method)(Params...), Args&&... args) {
        static_assert(sizeof...(Params) == sizeof...(Args), "one argument per parameter");
        if (listener_ == nullptr) return;
        calls_.push_back([method, stored = std::make_tuple(Stored<Params>(std::forward<Args>(args))...)](
                             Listener* listener) mutable {
            std::apply([&](auto&... values) { (listener->*method)(Passed<Params>(values)...); }, stored);
        });
    }

    // Makes the queued calls now, in order. The caller holds no lock.
    void Deliver() {
        std::vector<std::function<void(Listener*)>> calls;
        calls.swap(calls_);
        for (auto& call : calls) call(listener_);
    }

private:
    // What is kept for a parameter of type Param.
    template <class Param>
    using StoredType = std::conditional_t<
        std::is_same_v<Param, const char*>, std::string,
        std::conditional_t<std::is_pointer_v<Param> && std::is_const_v<std::remove_pointer_t<Param>>,
                           std::remove_const_t<std::remove_pointer_t<Param>>, std::decay_t<Param>>>;

    template <class Param, class Arg>
    static StoredType<Param> Stored(Arg&& argument) {
        if constexpr (std::is_same_v<Param, const char*> && std::is_convertible_v<Arg, const char*>) {
            const char* text = argument;
            return text != nullptr ? std::string(text) : std::string();
        } else {
            return StoredType<Param>(std::forward<Arg>(argument));
        }
    }

    template <class Param>
    static Param Passed(StoredType<Param>& value) {
        if constexpr (std::is_same_v<Param, const char*>) {
            return value.c_str();
        } else if constexpr (std::is_pointer_v<Param> && std::is_const_v<std::remove_pointer_t<Param>>) {
            return &value;
        } else {
            return value;
        }
    }

    Listener* const listener_;
    std::vector<std::function<void(Listener*)>> calls_;
};

}  // namespace Corvane::Model::Service
