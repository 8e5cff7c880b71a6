/*
 * Forwards each view call to the owned view for as long as the gate is open. Each method wraps its
 * call in a lambda and hands it to Pass, which enters the gate and holds that pass until the
 * lambda has returned; this is what lets closing wait for calls in flight. Once the gate is closed
 * the lambda is not run, and methods with a result answer false.
 */
#include "app/core/ViewGate.h"

#include <utility>

namespace Corvane {

// The view must not be null, because Pass dereferences view_ without testing it.
ViewGate::ViewGate(std::unique_ptr<IViewController> view) : view_(std::move(view)) {}

// Closing comes before the members are destroyed, so a call still in flight finishes while the
// view exists. It also covers an owner that never called MakeInert.
ViewGate::~ViewGate() { gate_.Close(); }

// Only closes the gate; the view itself lives on until the destructor.
void ViewGate::MakeInert(const std::function<void()>& whileWaiting) { gate_.Close(whileWaiting); }

bool ViewGate::Initialize() {
    // A false answer can come from the view or from a closed gate, and the caller cannot tell
    // which.
    return Pass([](IViewController& view) { return view.Initialize(); });
}

void ViewGate::UpdateDownloadButtonState() {
    Pass([](IViewController& view) { view.UpdateDownloadButtonState(); });
}

void ViewGate::SetTotalShotCount(int totalShotCount) {
    // Capturing by reference is sound here and below because Pass runs the lambda on the calling
    // thread before it returns, and does not store it.
    Pass([&](IViewController& view) { view.SetTotalShotCount(totalShotCount); });
}

void ViewGate::SetDriveStoragePath(std::string path) {
    // The lambda runs at most once, so it may move path out; with the gate closed, path is simply
    // dropped.
    Pass([&](IViewController& view) { view.SetDriveStoragePath(std::move(path)); });
}

void ViewGate::ResetShotListPage() {
    Pass([](IViewController& view) { view.ResetShotListPage(); });
}

void ViewGate::AddShots(const std::vector<ShotInfo>& shotList) {
    // The list is handed on by reference without a copy, so it must not change until this call
    // returns.
    Pass([&](IViewController& view) { view.AddShots(shotList); });
}

void ViewGate::AddShot(const ShotInfo& shotInfo) {
    Pass([&](IViewController& view) { view.AddShot(shotInfo); });
}

void ViewGate::ClearShotList() {
    Pass([](IViewController& view) { view.ClearShotList(); });
}

void ViewGate::DisableShotList() {
    Pass([](IViewController& view) { view.DisableShotList(); });
}

void ViewGate::SetShotListUpdateEnable(int32_t value) {
    Pass([&](IViewController& view) { view.SetShotListUpdateEnable(value); });
}

bool ViewGate::SetShotStatus(int shotNum, ShotStatus status) {
    return Pass([&](IViewController& view) { return view.SetShotStatus(shotNum, status); });
}

bool ViewGate::GetShotStatus(int shotNum, ShotStatus& status) {
    // With the gate closed status is left unwritten, so callers must look at the result before
    // they use it.
    return Pass([&](IViewController& view) { return view.GetShotStatus(shotNum, status); });
}

void ViewGate::SetShotPublished(int shotNum, bool isPublished) {
    Pass([&](IViewController& view) { view.SetShotPublished(shotNum, isPublished); });
}

bool ViewGate::SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                       int remainTime) {
    // The inner return gives the lambda its bool result. Without it, Pass would take its void
    // branch and have nothing to return.
    return Pass([&](IViewController& view) {
        return view.SetShotDownloadProgress(shotNum, totalClips, downloadedClips, progress, speed, remainTime);
    });
}

void ViewGate::UpdateShotMetadataFields(int shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    Pass([&](IViewController& view) { view.UpdateShotMetadataFields(shotNum, updateInfo); });
}

void ViewGate::UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) {
    Pass([&](IViewController& view) { view.UpdateShotMetadata(shotNum, metadata); });
}

void ViewGate::UpdateShotThumbnail(int shotNum, const char* pFileName) {
    // The pointer goes through unchecked and uncopied, so the text must stay valid for the length
    // of the call.
    Pass([&](IViewController& view) { view.UpdateShotThumbnail(shotNum, pFileName); });
}

void ViewGate::SetRefreshState(bool isNew) {
    Pass([&](IViewController& view) { view.SetRefreshState(isNew); });
}

void ViewGate::SetForceDownloadButtonEnable(bool isEnable) {
    Pass([&](IViewController& view) { view.SetForceDownloadButtonEnable(isEnable); });
}

void ViewGate::UpdateDownloadedShotList(const std::vector<ShotInfo>* pShotList) {
    // A null list is passed on as it is; its meaning is left to the view.
    Pass([&](IViewController& view) { view.UpdateDownloadedShotList(pShotList); });
}

void ViewGate::ClearDownloadedShotList() {
    Pass([](IViewController& view) { view.ClearDownloadedShotList(); });
}

void ViewGate::AddDownloadedShot(const ShotInfo& shotInfo) {
    Pass([&](IViewController& view) { view.AddDownloadedShot(shotInfo); });
}

bool ViewGate::SetDownloadedShotStatus(int64_t shotID, ShotStatus status, bool combineStatus, bool transcodesStatus) {
    return Pass([&](IViewController& view) {
        return view.SetDownloadedShotStatus(shotID, status, combineStatus, transcodesStatus);
    });
}

void ViewGate::DisableDownloadedShotList() {
    Pass([](IViewController& view) { view.DisableDownloadedShotList(); });
}

void ViewGate::SetDownloadedShotListUpdateEnable() {
    Pass([](IViewController& view) { view.SetDownloadedShotListUpdateEnable(); });
}

void ViewGate::AddLog(int level, const int* dateTime, const char* source, const char* content) {
    // The three pointers are passed on as they are, and an entry that arrives after closing is
    // lost.
    Pass([&](IViewController& view) { view.AddLog(level, dateTime, source, content); });
}

void ViewGate::SetPopupMessage(HRESULT hr) {
    Pass([&](IViewController& view) { view.SetPopupMessage(hr); });
}

}  // namespace Corvane
