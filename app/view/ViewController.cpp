/*
 * Carries calls from any thread to the windows on the GUI thread. Each public operation wraps its
 * arguments in a lambda and gives it to Post, which does not wait, or to Await, which blocks for
 * an answer; AddLog alone goes straight to the log panel. Both helpers find their receiver in
 * targets_, which Initialize fills once and then publishes by storing mainWindow_. Until that
 * store, and for a panel that was not found, calls are dropped or answer false.
 */
#include "app/view/ViewController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <utility>

#include "app/core/QueuedCall.h"
#include "app/view/LogPanel.h"
#include "app/view/MainWindow.h"
#include "app/view/ShotPanelViews.h"

namespace Corvane {

namespace {

// Without an application object no thread counts as the GUI thread; Initialize relies on this to
// reach its own null test.
bool OnGuiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Reads the bytes as UTF-8; a null pointer gives a null string instead of being dereferenced.
QString TextOf(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

}  // namespace

ViewController::ViewController(ViewContext context) : context_(std::move(context)) {
    if (context_.logManager != nullptr) {
        logger_.Bind(context_.logManager, "View");
    }
}

// The pointer is exchanged for null before the delete starts, so calls made while the window is
// being destroyed find no published targets and are dropped.
ViewController::~ViewController() {
    // Queued calls to the windows go with them.
    delete mainWindow_.exchange(nullptr);
}

// Calling an empty std::function throws, so its presence is tested first.
HRESULT ViewController::SaveUserConfiguration() const {
    return context_.saveUserConfiguration ? context_.saveUserConfiguration() : E_NOTIMPL;
}

// The acquire load in GetMainWindow pairs with the release store in Initialize: a thread that sees
// the window also sees the finished targets_. Reading targets_ without this test could race with
// Initialize.
const ViewController::Targets* ViewController::PublishedTargets() const {
    return GetMainWindow() != nullptr ? &targets_ : nullptr;
}

// The member pointer picks the target, so one body serves the main window and both monitor panels.
// The lambda may run after the caller has returned, so it must own its data and capture nothing by
// reference.
template <class View, class Call>
void ViewController::Post(Target<View> Targets::*target, Call call) {
    const Targets* targets = PublishedTargets();
    if (targets == nullptr || (targets->*target).view == nullptr) {
        return;
    }
    const Target<View> to = targets->*target;
    // Running at once means that a call from the GUI thread can overtake calls other threads have
    // queued but that have not yet run.
    if (OnGuiThread()) {
        call(*to.view);
        return;
    }
    // The call's arguments were copied into it; it is dropped if the receiver goes first.
    PostQueuedCall(to.receiver, [view = to.view, call = std::move(call)]() mutable { call(*view); });
}

// The caller stays blocked until the call has run or been dropped, so here, unlike in Post, a
// lambda may refer to the caller's variables.
template <class View, class Call>
bool ViewController::Await(Target<View> Targets::*target, Call call) {
    const Targets* targets = PublishedTargets();
    if (targets == nullptr || (targets->*target).view == nullptr) {
        return false;
    }
    const Target<View> to = targets->*target;
    // The GUI thread must not queue and wait: it would be waiting for a call that only it can run.
    if (OnGuiThread()) {
        return call(*to.view);
    }
    // A call dropped unrun (its receiver gone) still lets the caller go on, with false.
    bool answer = false;
    AwaitQueuedCall(to.receiver, [&] { answer = call(*to.view); });
    return answer;
}

// Off the GUI thread it queues itself to the application's thread and waits there for the answer,
// so the window is made on the GUI thread whoever asks. An application object must exist by then;
// without one the answer is false.
bool ViewController::Initialize() {
    if (!OnGuiThread()) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return false;
        }
        bool answer = false;
        AwaitQueuedCall(application, [&] { answer = Initialize(); });
        return answer;
    }
    // A repeated call keeps the existing window. As this part runs on the GUI thread only, two
    // threads that initialize together cannot both make one.
    if (GetMainWindow() != nullptr) {
        return true;
    }
    // During this construction mainWindow_ is still null, so GetMainWindow gives null and
    // operations called from the window's constructor do nothing.
    auto* window = new MainWindow(this);
    targets_.mainWindow = {window, window};
    // The panel is kept twice: as the object that receives queued calls, and as the interface that
    // is called. If it does not implement the interface, the cast leaves view null and calls to it
    // are dropped.
    if (PanelBase* panel = window->FindPanel(PanelType::StatusMonitor)) {
        targets_.statusMonitor = {panel, dynamic_cast<StatusMonitorView*>(panel)};
    }
    if (PanelBase* panel = window->FindPanel(PanelType::DownloadMonitor)) {
        targets_.downloadMonitor = {panel, dynamic_cast<DownloadMonitorView*>(panel)};
    }
    // qobject_cast accepts null, so a missing log panel just leaves logPanel null, which AddLog
    // tests.
    targets_.logPanel = qobject_cast<LogPanel*>(window->FindPanel(PanelType::Log));
    // This must follow every write to targets_, since other threads may read them from here on. It
    // precedes show, so that code run by showing the window already finds it.
    mainWindow_.store(window, std::memory_order_release);
    window->show();
    return true;
}

void ViewController::UpdateDownloadButtonState() {
    Post(&Targets::mainWindow, [](MainWindow& window) { window.UpdateDownloadButtonState(); });
}

void ViewController::SetTotalShotCount(int totalShotCount) {
    Post(&Targets::statusMonitor,
         [totalShotCount](StatusMonitorView& panel) { panel.SetTotalShotCount(totalShotCount); });
}

// Two separate posts, each with its own copy of the path: if one panel is missing, the other still
// gets it.
void ViewController::SetDriveStoragePath(std::string path) {
    Post(&Targets::statusMonitor, [path](StatusMonitorView& panel) { panel.SetDriveStoragePath(path); });
    Post(&Targets::downloadMonitor, [path](DownloadMonitorView& panel) { panel.SetDriveStoragePath(path); });
}

void ViewController::ResetShotListPage() {
    Post(&Targets::statusMonitor, [](StatusMonitorView& panel) { panel.ResetShotListPage(); });
}

// The whole list travels as one call, so no other queued call can come between its shots.
void ViewController::AddShots(const std::vector<ShotInfo>& shotList) {
    Post(&Targets::statusMonitor, [shotList](StatusMonitorView& panel) { panel.AddShot(shotList); });
}

void ViewController::AddShot(const ShotInfo& shotInfo) {
    Post(&Targets::statusMonitor, [shotInfo](StatusMonitorView& panel) { panel.AddShot(shotInfo); });
}

void ViewController::ClearShotList() {
    Post(&Targets::statusMonitor, [](StatusMonitorView& panel) { panel.ClearShotList(); });
}

// Updates are switched off before the list is cleared, and both happen in one call, so nothing
// queued by another thread runs between the two steps.
void ViewController::DisableShotList() {
    Post(&Targets::statusMonitor, [](StatusMonitorView& panel) {
        panel.SetUpdateEnable(false);
        panel.ClearShotList();
    });
}

void ViewController::SetShotListUpdateEnable(int32_t /*value*/) {
    // The controller passes its update's result; the list is enabled whatever it is.
    Post(&Targets::statusMonitor, [](StatusMonitorView& panel) { panel.SetUpdateEnable(true); });
}

bool ViewController::SetShotStatus(int shotNum, ShotStatus status) {
    return Await(&Targets::statusMonitor,
                 [shotNum, status](StatusMonitorView& panel) { return panel.SetShotStatus(shotNum, status); });
}

// Capturing status by reference is valid only because Await blocks. When there is no panel the
// lambda never runs, and status keeps the value the caller gave it.
bool ViewController::GetShotStatus(int shotNum, ShotStatus& status) {
    return Await(&Targets::statusMonitor,
                 [shotNum, &status](StatusMonitorView& panel) { return panel.GetShotStatus(shotNum, status); });
}

void ViewController::SetShotPublished(int shotNum, bool isPublished) {
    Post(&Targets::statusMonitor,
         [shotNum, isPublished](StatusMonitorView& panel) { panel.SetShotPublished(shotNum, isPublished); });
}

bool ViewController::SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress,
                                             int speed, int remainTime) {
    return Await(&Targets::statusMonitor, [=](StatusMonitorView& panel) {
        return panel.SetShotDownloadProgress(shotNum, totalClips, downloadedClips, progress, speed, remainTime);
    });
}

void ViewController::UpdateShotMetadataFields(int shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    Post(&Targets::statusMonitor,
         [shotNum, updateInfo](StatusMonitorView& panel) { panel.UpdateShotMetadata(shotNum, updateInfo); });
}

void ViewController::UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) {
    Post(&Targets::statusMonitor,
         [shotNum, metadata](StatusMonitorView& panel) { panel.UpdateShotMetadata(shotNum, metadata); });
}

// The name is copied into a string here because the caller's buffer need not outlive this call;
// null becomes an empty name.
void ViewController::UpdateShotThumbnail(int shotNum, const char* pFileName) {
    std::string fileName = pFileName != nullptr ? pFileName : "";
    Post(&Targets::statusMonitor,
         [shotNum, fileName](StatusMonitorView& panel) { panel.UpdateShotThumbnail(shotNum, fileName); });
}

void ViewController::SetRefreshState(bool isNew) {
    Post(&Targets::statusMonitor, [isNew](StatusMonitorView& panel) { panel.SetRefreshState(isNew); });
}

void ViewController::SetForceDownloadButtonEnable(bool isEnable) {
    Post(&Targets::statusMonitor,
         [isEnable](StatusMonitorView& panel) { panel.SetForceDownloadButtonEnable(isEnable); });
}

// A null list is ignored, while an empty one is still passed on. The list itself is copied, so the
// caller may change or free it afterwards.
void ViewController::UpdateDownloadedShotList(const std::vector<ShotInfo>* pShotList) {
    if (pShotList == nullptr) {
        return;
    }
    Post(&Targets::downloadMonitor,
         [shotList = *pShotList](DownloadMonitorView& panel) { panel.UpdateShotList(shotList); });
}

void ViewController::ClearDownloadedShotList() {
    Post(&Targets::downloadMonitor, [](DownloadMonitorView& panel) { panel.ClearShotList(); });
}

void ViewController::AddDownloadedShot(const ShotInfo& shotInfo) {
    Post(&Targets::downloadMonitor, [shotInfo](DownloadMonitorView& panel) { panel.AddShot(shotInfo); });
}

bool ViewController::SetDownloadedShotStatus(int64_t shotID, ShotStatus status, bool combineStatus,
                                             bool transcodesStatus) {
    return Await(&Targets::downloadMonitor, [=](DownloadMonitorView& panel) {
        return panel.SetShotStatus(shotID, status, combineStatus, transcodesStatus);
    });
}

void ViewController::DisableDownloadedShotList() {
    Post(&Targets::downloadMonitor, [](DownloadMonitorView& panel) {
        panel.SetUpdateEnable(false);
        panel.ClearShotList();
    });
}

void ViewController::SetDownloadedShotListUpdateEnable() {
    Post(&Targets::downloadMonitor, [](DownloadMonitorView& panel) { panel.SetUpdateEnable(true); });
}

// Texts and time are converted on the calling thread, so the pointers need to be valid only during
// this call. The panel's PostLog does the queueing, which is why Post is not used.
void ViewController::AddLog(int level, const int* dateTime, const char* source, const char* content) {
    const Targets* targets = PublishedTargets();
    if (targets == nullptr || targets->logPanel == nullptr) {
        return;
    }
    QDateTime timestamp;
    if (dateTime != nullptr) {
        // The array must hold at least six values in this order: year, month, day, hour, minute,
        // second, in local time. With a null array the timestamp stays invalid.
        timestamp = QDateTime(QDate(dateTime[0], dateTime[1], dateTime[2]),
                              QTime(dateTime[3], dateTime[4], dateTime[5], 0), Qt::LocalTime);
    }
    targets->logPanel->PostLog(level, timestamp, TextOf(source), TextOf(content));
}

void ViewController::SetPopupMessage(HRESULT hr) {
    Post(&Targets::mainWindow, [hr](MainWindow& window) { window.SetPopupMessage(hr); });
}

}  // namespace Corvane
