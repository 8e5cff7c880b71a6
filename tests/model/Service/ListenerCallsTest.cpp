// Listener calls collected under a lock and made after it.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/Service/ListenerCalls.h"

namespace {

using Corvane::Model::Service::ListenerCalls;

// Fills a collector with listener calls while a mutex is held, then checks what reaches the
// listener once the collector is destroyed or told to deliver. RecordingListener turns each call
// into a line of text and adds a suffix when it could not take the mutex, so one comparison of
// lines covers order, values and lock state. In the tests that lock, the collector is declared
// before the guard: locals are destroyed in reverse order, so the mutex is released before the
// collector's destructor makes the calls.
struct Progress {
    int32_t done;
    float share;
};

// A listener in the manner of the services' event listeners: no IUnknown,
// plain values, texts and records by pointer.
struct ITestListener {
    virtual void OnStatusChanged(int64_t id, int32_t status, bool flag) = 0;
    virtual int32_t OnText(const char* text) = 0;
    virtual void OnProgress(int64_t id, const Progress* progress) = 0;

protected:
    ~ITestListener() = default;
};

// Notes every call, and whether the service's lock was free at the time.
class RecordingListener final : public ITestListener {
public:
    explicit RecordingListener(std::mutex& serviceMutex) : serviceMutex_(serviceMutex) {}

    void OnStatusChanged(int64_t id, int32_t status, bool flag) override {
        Note("status " + std::to_string(id) + " " + std::to_string(status) + (flag ? " true" : " false"));
    }
    int32_t OnText(const char* text) override {
        Note(std::string("text ") + text);
        return 1;
    }
    void OnProgress(int64_t id, const Progress* progress) override {
        // std::to_string writes a float with six decimals, so a share of 0.5 is recorded as
        // "0.500000".
        Note("progress " + std::to_string(id) + " " + std::to_string(progress->done) + " " +
             std::to_string(progress->share));
    }

    std::vector<std::string> calls;

private:
    void Note(const std::string& call) {
        // A listener that calls back into the service takes its lock: that
        // must not block.
        std::unique_lock<std::mutex> lock(serviceMutex_, std::try_to_lock);
        calls.push_back(call + (lock.owns_lock() ? "" : " (under the lock)"));
    }

    std::mutex& serviceMutex_;
};

TEST(ListenerCalls, MakesTheCallsAfterTheLockInOrderWithTheValuesOfTheirTime) {
    std::mutex serviceMutex;
    RecordingListener listener(serviceMutex);
    {
        ListenerCalls<ITestListener> events(&listener);
        std::lock_guard<std::mutex> lock(serviceMutex);
        std::string text = "first";
        Progress progress{3, 0.5f};
        events.Add(&ITestListener::OnStatusChanged, int64_t{-1}, 1, true);
        // The pointer leads into a buffer that is overwritten below, so "text first" can only be
        // recorded if Add copies the characters.
        events.Add(&ITestListener::OnText, text.c_str());
        // The record is passed by value although the method takes a pointer: the listener must be
        // given a copy that still holds 3 and 0.5.
        events.Add(&ITestListener::OnProgress, 7, progress);
        events.Add(&ITestListener::OnText, std::string("second"));
        // What the lock guarded changes before the calls are made.
        text = "changed";
        progress = Progress{9, 1.0f};
        EXPECT_TRUE(listener.calls.empty());
    }
    EXPECT_EQ((std::vector<std::string>{"status -1 1 true", "text first", "progress 7 3 0.500000", "text second"}),
              listener.calls);
}

TEST(ListenerCalls, DeliverMakesTheCallsSoFarAndAnEarlyReturnLosesNothing) {
    std::mutex serviceMutex;
    RecordingListener listener(serviceMutex);
    const auto operation = [&](bool returnEarly) {
        ListenerCalls<ITestListener> events(&listener);
        std::lock_guard<std::mutex> lock(serviceMutex);
        events.Add(&ITestListener::OnStatusChanged, 1, 2, false);
        // Leaving here releases the lock and then destroys the collector, which still has to make
        // the one call added so far.
        if (returnEarly) return;
        events.Add(&ITestListener::OnStatusChanged, 1, 3, false);
    };
    operation(true);
    operation(false);
    EXPECT_EQ((std::vector<std::string>{"status 1 2 false", "status 1 2 false", "status 1 3 false"}), listener.calls);

    listener.calls.clear();
    ListenerCalls<ITestListener> events(&listener);
    // The listener appends the text to a std::string, which needs a non-null pointer, so the null
    // has to arrive as empty text.
    events.Add(&ITestListener::OnText, nullptr);
    events.Deliver();
    EXPECT_EQ((std::vector<std::string>{"text "}), listener.calls);
    // Delivered calls are gone from the collector: a second delivery must leave the count at 1.
    events.Deliver();
    EXPECT_EQ(1u, listener.calls.size());
}

TEST(ListenerCalls, WithoutAListenerNothingIsCalled) {
    ListenerCalls<ITestListener> events(nullptr);
    events.Add(&ITestListener::OnStatusChanged, 1, 2, true);
    events.Deliver();
    SUCCEED();
}

}  // namespace
