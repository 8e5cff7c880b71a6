#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "app/core/CallGate.h"
#include "app/core/IViewController.h"

namespace Corvane {

// The view as the controller reaches it: every call goes to the view until
// the gate is made inert; afterwards every call does nothing and the bool
// ones answer false. Start-up makes it inert before the windows and the Qt
// application go, so that a service thread still reporting cannot reach
// them. Owns the view and destroys it after closing.
class ViewGate final : public IViewController {
public:
    explicit ViewGate(std::unique_ptr<IViewController> view);
    ~ViewGate() override;
    ViewGate(const ViewGate&) = delete;
    ViewGate& operator=(const ViewGate&) = delete;

    // Lets no further call through and waits for the calls in flight; see
    // CallGate::Close for whileWaiting.
    void MakeInert(const std::function<void()>& whileWaiting = {});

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

private:
    // Runs call(view) while the gate is open; otherwise does nothing and
    // answers false.
    template <class Call>
    auto Pass(Call&& call) {
        using Result = std::invoke_result_t<Call, IViewController&>;
        const CallGate::Pass pass = gate_.Enter();
        if constexpr (std::is_void_v<Result>) {
            if (pass) call(*view_);
        } else {
            return pass ? call(*view_) : Result{};
        }
    }

    std::unique_ptr<IViewController> view_;
    CallGate gate_;
};

}  // namespace Corvane
