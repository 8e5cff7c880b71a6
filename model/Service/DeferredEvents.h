#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

namespace Corvane::Model::Service {

// Listener events that a service's pass sends a while after what they
// report, without holding up the pass: each event is due at a time on the
// steady clock, and events go out in the order they were added (one added
// later waits behind an earlier one that is not due yet, so a listener never
// hears of a shot's states out of order).
//
//   DeferredEvents events;
//   RunPasses(PassInterval, [&] {
//       ...
//       events.AddAfter(std::chrono::seconds(1), [=] { SendStatus(shotId, Combined); });
//       events.SendDue();
//   });
//   events.SendAll();
//
// Used on the service thread only, so it has no lock; the calls are made
// without any lock held.
class DeferredEvents {
public:
    using Clock = std::chrono::steady_clock;

    // send() is made by the first SendDue at or after due.
    void Add(Clock::time_point due, std::function<void()> send) { events_.push_back({due, std::move(send)}); }
    void AddAfter(Clock::duration delay, std::function<void()> send) { Add(Clock::now() + delay, std::move(send)); }

    // Sends the events at the front whose time has come, in order.
    void SendDue(Clock::time_point now = Clock::now()) {
        while (!events_.empty() && events_.front().due <= now) SendFront();
    }

    // Sends every event left, in order, due or not (when the service's loop ends).
    void SendAll() {
        while (!events_.empty()) SendFront();
    }

    bool IsEmpty() const { return events_.empty(); }

private:
    struct Event {
        Clock::time_point due;
        std::function<void()> send;
    };

    // Taken out first, so that an event that adds another one sees a consistent list.
    void SendFront() {
        Event event = std::move(events_.front());
        events_.pop_front();
        event.send();
    }

    std::deque<Event> events_;
};

}  // namespace Corvane::Model::Service
