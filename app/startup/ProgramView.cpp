#include "app/startup/ProgramView.h"

namespace Corvane {
namespace {

// The program has no window yet: the controller runs with a view that shows nothing.
class WindowlessView final : public IViewController {
public:
    bool Initialize() override { return true; }
    void UpdateDownloadButtonState() override {}
    void SetTotalShotCount(int) override {}
    void SetDriveStoragePath(std::string) override {}
    void ResetShotListPage() override {}
    void AddShots(const std::vector<ShotInfo>&) override {}
    void AddShot(const ShotInfo&) override {}
    void ClearShotList() override {}
    void DisableShotList() override {}
    void SetShotListUpdateEnable(int32_t) override {}
    bool SetShotStatus(int, ShotStatus) override { return false; }
    bool GetShotStatus(int, ShotStatus&) override { return false; }
    void SetShotPublished(int, bool) override {}
    bool SetShotDownloadProgress(int, int, int, float, int, int) override { return false; }
    void UpdateShotMetadataFields(int, const ShotMetadataUpdateInfo&) override {}
    void UpdateShotMetadata(int, const ShotMetadata&) override {}
    void UpdateShotThumbnail(int, const char*) override {}
    void SetRefreshState(bool) override {}
    void SetForceDownloadButtonEnable(bool) override {}
    void UpdateDownloadedShotList(const std::vector<ShotInfo>*) override {}
    void ClearDownloadedShotList() override {}
    void AddDownloadedShot(const ShotInfo&) override {}
    bool SetDownloadedShotStatus(int64_t, ShotStatus, bool, bool) override { return false; }
    void DisableDownloadedShotList() override {}
    void SetDownloadedShotListUpdateEnable() override {}
    void AddLog(int, const int*, const char*, const char*) override {}
    void SetPopupMessage(HRESULT) override {}
};

}  // namespace

ServiceContainer::ViewFactory ProgramViewFactory() {
    return [](ServiceContainer&) { return std::make_unique<WindowlessView>(); };
}

}  // namespace Corvane
