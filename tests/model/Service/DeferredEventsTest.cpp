// Events that a service's pass sends when they are due, in the order added.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/Service/DeferredEvents.h"

namespace {

using Corvane::Model::Service::DeferredEvents;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(DeferredEvents, SendsWhatIsDueInTheOrderAddedAndEverythingAtTheEnd) {
    const DeferredEvents::Clock::time_point start{};
    Lines sent;
    DeferredEvents events;
    const auto note = [&](const char* what) { return [&sent, what] { sent.push_back(what); }; };
    events.Add(start + 1s, note("combined A"));
    // Due at once, but added after an event that is not: it waits behind it,
    // so a listener never hears of B's start before A's end.
    events.Add(start, note("combining B"));
    events.Add(start + 2s, note("combined B"));

    events.SendDue(start + 999ms);
    EXPECT_EQ(Lines{}, sent);
    events.SendDue(start + 1s);
    EXPECT_EQ((Lines{"combined A", "combining B"}), sent);
    EXPECT_FALSE(events.IsEmpty());

    // An event that adds another while it is sent: the new one comes last.
    events.Add(start + 5s, [&] {
        sent.push_back("late");
        events.Add(start, note("added while sending"));
    });
    events.SendAll();
    EXPECT_EQ((Lines{"combined A", "combining B", "combined B", "late", "added while sending"}), sent);
    EXPECT_TRUE(events.IsEmpty());
}

}  // namespace
