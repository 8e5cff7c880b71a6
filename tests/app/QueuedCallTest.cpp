#include "app/core/QueuedCall.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ThreadTestSupport.h"

namespace Corvane {
namespace {

using corvane::test::Eventually;

// Serves the main thread's event queue until condition holds.
template <class Condition>
bool ServeEventsUntil(Condition&& condition) {
    return Eventually([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// A receiver that takes its queued calls and throws them away, as Qt does
// with those of a receiver that goes.
class DroppingReceiver : public QObject {
public:
    bool event(QEvent* event) override { return event->type() == QEvent::MetaCall || QObject::event(event); }
};

// The calls carry plain data written on the posting thread and read on the
// receiving one: ThreadSanitizer sees that as a race unless the hand-over
// orders it.
TEST(QueuedCall, PostedCallsRunOnTheReceiversThreadInTheOrderPosted) {
    QObject receiver;
    std::vector<std::string> received;
    std::vector<bool> onReceiverThread;
    std::thread poster([&] {
        for (int number = 0; number < 200; ++number) {
            std::string text = "call " + std::to_string(number);
            PostQueuedCall(&receiver, [&, text] {
                received.push_back(text);
                onReceiverThread.push_back(QThread::currentThread() == receiver.thread());
            });
        }
    });
    poster.join();
    ASSERT_TRUE(ServeEventsUntil([&] { return received.size() == 200; }));
    for (int number = 0; number < 200; ++number) {
        EXPECT_EQ(received[number], "call " + std::to_string(number));
        EXPECT_TRUE(onReceiverThread[number]);
    }
}

TEST(QueuedCall, AnAwaitedCallHasRunOnTheReceiversThreadWhenTheWaitEnds) {
    QObject receiver;
    std::string written;
    std::string readAfterTheWait;
    bool ran = false;
    std::atomic<bool> waitEnded{false};
    std::thread waiter([&] {
        ran = AwaitQueuedCall(&receiver, [&] {
            written = QThread::currentThread() == receiver.thread() ? "on the receiver's thread" : "elsewhere";
        });
        readAfterTheWait = written;
        waitEnded = true;
    });
    EXPECT_TRUE(ServeEventsUntil([&] { return waitEnded.load(); }));
    waiter.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(readAfterTheWait, "on the receiver's thread");

    // On the receiver's own thread there is nobody else to run it: at once.
    bool ranAtOnce = false;
    EXPECT_TRUE(AwaitQueuedCall(&receiver, [&] { ranAtOnce = true; }));
    EXPECT_TRUE(ranAtOnce);
}

TEST(QueuedCall, ACallDroppedUnrunIsDestroyedAndReleasesItsWaiter) {
    DroppingReceiver dropping;
    std::atomic<bool> waitEnded{false};
    bool answer = true;
    bool ran = false;
    std::thread waiter([&] {
        answer = AwaitQueuedCall(&dropping, [&] { ran = true; });
        waitEnded = true;
    });
    EXPECT_TRUE(ServeEventsUntil([&] { return waitEnded.load(); }));
    waiter.join();
    EXPECT_FALSE(answer);
    EXPECT_FALSE(ran);

    // A receiver that goes takes its queued calls and what they hold along.
    auto held = std::make_shared<int>(0);
    auto* going = new QObject;
    PostQueuedCall(going, [held] { ++*held; });
    EXPECT_EQ(held.use_count(), 2);
    delete going;
    QCoreApplication::processEvents();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 0);
}

}  // namespace
}  // namespace Corvane
