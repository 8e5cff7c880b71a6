#include "app/core/CallGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace Corvane {
namespace {

// The owner destroys the gate as soon as Close returns, while the caller's
// Leave may still be on its way out; under AddressSanitizer a gate touched
// after that shows as a use after free. The window is short, so it is tried
// many times.
TEST(CallGate, TheOwnerMayDestroyTheGateAsSoonAsCloseReturns) {
    for (int round = 0; round < 2000; ++round) {
        auto gate = std::make_unique<CallGate>();
        std::atomic<bool> entered{false};
        std::thread caller([&gate, &entered] {
            CallGate::Pass pass = gate->Enter();
            ASSERT_TRUE(pass);
            entered = true;
        });
        while (!entered) std::this_thread::yield();
        gate->Close();
        gate.reset();
        caller.join();
    }
}

TEST(CallGate, NoCallPassesOnceClosedAndCloseWaitsForTheCallsInFlight) {
    CallGate gate;
    std::atomic<bool> callEnded{false};
    std::atomic<bool> entered{false};
    std::thread caller([&] {
        CallGate::Pass pass = gate.Enter();
        entered = true;
        // Close must not return before this call has left.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        callEnded = true;
    });
    while (!entered) std::this_thread::yield();
    gate.Close();
    EXPECT_TRUE(callEnded);
    EXPECT_FALSE(gate.Enter());
    caller.join();
    gate.Close();  // twice is harmless
}

}  // namespace
}  // namespace Corvane
