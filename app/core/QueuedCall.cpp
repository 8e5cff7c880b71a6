#include "app/core/QueuedCall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace Corvane {
namespace {

// Recursive: Qt may destroy a call it refuses on the posting thread, inside
// the post.
std::recursive_mutex& HandOverMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The closure Qt holds. It touches its own fields only after taking the
// hand-over mutex, so that it sees them whole.
class HandedCall {
public:
    using Ended = std::function<void(bool ran)>;

    HandedCall(std::function<void()> call, Ended ended)
        : state_(std::make_unique<State>(State{std::move(call), std::move(ended), false})) {}
    HandedCall(HandedCall&&) noexcept = default;
    HandedCall& operator=(HandedCall&&) = delete;

    ~HandedCall() {
        // Only tried: Qt destroys a call it drops (its receiver or its thread
        // gone) while holding its queue's lock, for which a poster holding
        // ours may be waiting.
        { std::unique_lock<std::recursive_mutex> handOver(HandOverMutex(), std::try_to_lock); }
        if (state_ && state_->ended) state_->ended(state_->ran);
    }

    void operator()() {
        { std::lock_guard<std::recursive_mutex> handOver(HandOverMutex()); }
        state_->ran = true;
        state_->call();
    }

private:
    struct State {
        std::function<void()> call;
        Ended ended;
        bool ran;
    };

    std::unique_ptr<State> state_;
};

void Post(QObject* receiver, std::function<void()> call, HandedCall::Ended ended) {
    HandedCall handed(std::move(call), std::move(ended));
    std::lock_guard<std::recursive_mutex> lock(HandOverMutex());
    QMetaObject::invokeMethod(receiver, std::move(handed), Qt::QueuedConnection);
}

}  // namespace

void PostQueuedCall(QObject* receiver, std::function<void()> call) { Post(receiver, std::move(call), nullptr); }

bool AwaitQueuedCall(QObject* receiver, std::function<void()> call) {
    if (receiver->thread() == QThread::currentThread()) {
        call();
        return true;
    }
    struct Outcome {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool ran = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    Post(receiver, std::move(call), [outcome](bool ran) {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->done = true;
        outcome->ran = ran;
        outcome->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(outcome->mutex);
    outcome->ended.wait(lock, [&] { return outcome->done; });
    return outcome->ran;
}

}  // namespace Corvane
