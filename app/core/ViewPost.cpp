#include "app/core/ViewPost.h"

#include <QCoreApplication>
#include <utility>

#include "app/core/CallGate.h"
#include "app/core/QueuedCall.h"

namespace Corvane {

// Shared with the posted calls, which may outlive the poster.
struct ViewPost::Channel {
    explicit Channel(IViewController* target) : view(target) {}

    void Run(const Call& call) {
        if (const CallGate::Pass pass = gate.Enter()) call(*view);
    }

    IViewController* const view;
    CallGate gate;
};

ViewPost::ViewPost(IViewController* view) : channel_(std::make_shared<Channel>(view)) {}

ViewPost::~ViewPost() { Close(); }

void ViewPost::Post(Call call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        channel_->Run(call);
        return;
    }
    // Dropped unrun when the application object goes first.
    PostQueuedCall(application, [channel = channel_, call = std::move(call)] { channel->Run(call); });
}

void ViewPost::Close() { channel_->gate.Close(); }

}  // namespace Corvane
