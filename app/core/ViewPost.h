#pragma once

#include <functional>
#include <memory>

#include "app/core/IViewController.h"

namespace Corvane {

// Carries view updates to the GUI thread without waiting for them. The
// services report on their own threads, and the GUI thread may itself be
// waiting for one of them (a Stop, a request that takes the service's
// lock); an update that waited for the GUI thread there would never end.
//
// Each update is a call that holds copies of its arguments. Every update
// goes through the GUI thread's event queue, also one posted on the GUI
// thread, so the view sees the updates in the order they were posted, those
// of one thread among them. Without an application object (no GUI thread)
// an update runs at once on the posting thread.
//
// Post may come from any thread; Close from any thread but a posted call.
class ViewPost {
public:
    using Call = std::function<void(IViewController& view)>;

    // view: not owned; it must outlive the posted calls that run before Close.
    explicit ViewPost(IViewController* view);
    // Closes.
    ~ViewPost();
    ViewPost(const ViewPost&) = delete;
    ViewPost& operator=(const ViewPost&) = delete;

    void Post(Call call);

    // No call posted before or after reaches the view any more; a call that
    // runs meanwhile is waited for. Closing twice is harmless.
    void Close();

private:
    struct Channel;
    std::shared_ptr<Channel> channel_;
};

}  // namespace Corvane
