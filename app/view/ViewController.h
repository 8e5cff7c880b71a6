#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/core/IViewController.h"
#include "app/view/ViewContext.h"
#include "framework/logging/LoggerHelper.h"

class QObject;

namespace Corvane {

class DownloadMonitorView;
class LogPanel;
class MainWindow;
class StatusMonitorView;

// The one door through which the application core reaches the windows. It
// owns the main window, made by Initialize, and hands each call to the panel
// that holds the data (found by panel id) or to the main window.
//
// Every operation may be called from any thread; the windows are touched on
// the GUI thread only. On the GUI thread a call runs at once. From another
// thread:
//  - Initialize, SetShotStatus, GetShotStatus, SetShotDownloadProgress and
//    SetDownloadedShotStatus BLOCK until the GUI thread has run them, and
//    return the panel's own answer (GetShotStatus also writes its status);
//  - every other operation is queued with copies of its arguments and
//    returns at once; the calls of one thread run in the order made;
//  - AddLog queues the line; lines that arrive before the GUI thread next
//    serves its events are added to the log panel together.
// Before Initialize every operation does nothing and the bool ones answer false.
class ViewController final : public IViewController {
public:
    explicit ViewController(ViewContext context);
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    bool Initialize() override;
    void UpdateDownloadButtonState() override;

    void SetTotalShotCount(int totalShotCount) override;
    void SetDriveStoragePath(std::string path) override;
    void ResetShotListPage() override;
    void AddShots(const std::vector<ShotInfo>& shotList) override;
    void AddShot(const ShotInfo& shotInfo) override;
    void ClearShotList() override;
    void DisableShotList() override;
    void SetShotListUpdateEnable(int32_t value) override;
    bool SetShotStatus(int shotNum, ShotStatus status) override;
    bool GetShotStatus(int shotNum, ShotStatus& status) override;
    void SetShotPublished(int shotNum, bool isPublished) override;
    bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                 int remainTime) override;
    void UpdateShotMetadataFields(int shotNum, const ShotMetadataUpdateInfo& updateInfo) override;
    void UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) override;
    void UpdateShotThumbnail(int shotNum, const char* pFileName) override;
    void SetRefreshState(bool isNew) override;
    void SetForceDownloadButtonEnable(bool isEnable) override;

    void UpdateDownloadedShotList(const std::vector<ShotInfo>* pShotList) override;
    void ClearDownloadedShotList() override;
    void AddDownloadedShot(const ShotInfo& shotInfo) override;
    bool SetDownloadedShotStatus(int64_t shotID, ShotStatus status, bool combineStatus, bool transcodesStatus) override;
    void DisableDownloadedShotList() override;
    void SetDownloadedShotListUpdateEnable() override;

    void AddLog(int level, const int* dateTime, const char* source, const char* content) override;
    void SetPopupMessage(HRESULT hr) override;

    // For the windows, on the GUI thread.
    const ViewContext& Context() const { return context_; }
    IAppController& AppController() const { return context_.appController(); }
    // context.saveUserConfiguration's result; E_NOTIMPL when start-up gave none.
    HRESULT SaveUserConfiguration() const;
    const quenna::logging::LoggerHelper& Logger() const { return logger_; }
    // Null before Initialize.
    MainWindow* GetMainWindow() const { return mainWindow_.load(std::memory_order_acquire); }

private:
    // Where the calls go: each panel as the object that receives queued
    // calls and as the interface that is called. Written by Initialize before
    // the main window is published, read-only afterwards.
    template <class View>
    struct Target {
        QObject* receiver = nullptr;
        View* view = nullptr;
    };
    struct Targets {
        Target<MainWindow> mainWindow;
        Target<StatusMonitorView> statusMonitor;
        Target<DownloadMonitorView> downloadMonitor;
        LogPanel* logPanel = nullptr;
    };

    // Runs call(view) on the GUI thread without waiting for it.
    template <class View, class Call>
    void Post(Target<View> Targets::*target, Call call);
    // Runs call(view) on the GUI thread and returns its answer; false before Initialize.
    template <class View, class Call>
    bool Await(Target<View> Targets::*target, Call call);

    const Targets* PublishedTargets() const;

    ViewContext context_;
    quenna::logging::LoggerHelper logger_;
    Targets targets_;
    std::atomic<MainWindow*> mainWindow_{nullptr};
};

}  // namespace Corvane
