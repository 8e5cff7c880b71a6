#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Corvane {

// Lets calls into an object pass until the object is closed, and lets its
// owner wait until the calls in flight have left. A call holds a pass for
// its whole length; no lock is held meanwhile, so calls of several threads
// run side by side.
//
//   if (CallGate::Pass pass = gate_.Enter()) target_->Do();
class CallGate {
public:
    class Pass {
    public:
        Pass(Pass&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_ != nullptr) gate_->Leave();
        }
        // False once the gate is closed: the call must not go through.
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        friend class CallGate;
        explicit Pass(CallGate* gate) : gate_(gate) {}
        CallGate* gate_;
    };

    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    Pass Enter();

    // Lets no further call pass, then returns once every call in flight has
    // left. whileWaiting, when given, runs between looks (for example to
    // serve the events that a call in flight waits for); it must not enter
    // this gate. Closing twice is harmless.
    void Close(const std::function<void()>& whileWaiting = {});

private:
    void Leave();

    std::mutex mutex_;
    std::condition_variable left_;
    int32_t inFlight_ = 0;
    bool closed_ = false;
};

}  // namespace Corvane
